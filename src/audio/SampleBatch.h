#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Sample;
class Song;

// The samples of one song loaded side by side: Load reads and decodes every
// queued file on a few threads (at most the core count, however many files),
// the segments of long Oggs sharing the same threads, and joins them before it
// returns. Take then hands the samples over in the order they were queued, each
// after its own log lines, so the log reads as in a serial load. A file whose
// load fails gives a sample without frames; the others are not touched.
class SampleBatch {
public:
    SampleBatch();
    ~SampleBatch();
    SampleBatch(const SampleBatch&) = delete;
    SampleBatch& operator=(const SampleBatch&) = delete;

    // Queues the sample that LoadSample(song, sample, path, plain) would make.
    size_t Add(Song* song, const std::string& path, bool plain);
    void Load();
    // The queued sample; its log lines go out first. Call once per index, in
    // the order of Add.
    std::unique_ptr<Sample> Take(size_t index);

private:
    struct Entry;
    std::vector<std::unique_ptr<Entry>> m_Entries;
};
