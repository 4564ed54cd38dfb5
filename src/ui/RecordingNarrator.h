#pragma once
#include <vector>

#include "ui/Narrator.h"

// A narrator that keeps every request it is given, installed as the global one for
// its lifetime.
class RecordingNarrator : public Narrator {
public:
    RecordingNarrator() { Narrator::SetInstance(this); }
    ~RecordingNarrator() override { Narrator::SetInstance(nullptr); }

    std::vector<NarrationRequest> requests;

protected:
    void Enqueue(NarrationRequest request) override { requests.push_back(std::move(request)); }
};
