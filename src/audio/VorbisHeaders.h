#pragma once
#include <cstddef>
#include <cstdint>

// Checks an Ogg Vorbis stream's comment header before the decoder sees it: the
// vendor string, the comment count and every comment must fit in the packet that
// holds them. stb_vorbis believes the lengths it reads there, and a few bytes
// claiming a million comments made it spend seconds, write outside its buffer
// or free pointers it never set. False also when the stream ends before its
// comment header does (nothing could be decoded from it anyway).
bool VorbisCommentHeaderFits(const uint8_t* bytes, size_t size);

// Vorbis at its lowest rates codes some 10 frames in a byte; a stated stream
// length far beyond that is not believed when sizing a buffer.
constexpr uint64_t kMaxVorbisFramesPerByte = 256;
