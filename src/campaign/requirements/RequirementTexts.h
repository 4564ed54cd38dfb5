#pragma once
#include <cstdint>
#include <string>

// "Finish in first place", "Finish in second place or better", .. up to fifth;
// "Finish in place: " and the number beyond.
std::string PlaceDescription(int32_t placeLimit);
// The boost count's text: none allowed at -1, else at least the count.
std::string BoostCountDescription(bool charged, int32_t count);
