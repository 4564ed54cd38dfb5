/*
 * Sound files queued by Add are loaded in two parallel passes, then turned into samples one at a
 * time by Take. The first pass finds and reads each file; the second decodes segments, whose
 * number is known only after the read. Each job writes to its own entry or segment, so the results
 * need no lock here. Errors and log text stay in the entry until Take reports them on the calling
 * thread.
 */
#include "audio/SampleBatch.h"

#include <utility>

#include "audio/Sample.h"
#include "audio/SoundFile.h"
#include "core/HeldLog.h"
#include "core/Logger.h"
#include "core/SideBySide.h"

struct SampleBatch::Entry {
    Song* song = nullptr;
    std::string path;
    bool plain = false;
    bool found = false;
    bool failed = false;
    SoundFile file;
    std::vector<std::string> texts;
};

SampleBatch::SampleBatch() = default;
SampleBatch::~SampleBatch() = default;

// The returned index is what Take expects. Entries sit behind pointers, so their addresses hold
// while the vector grows.
size_t SampleBatch::Add(Song* song, const std::string& path, bool plain) {
    auto entry = std::make_unique<Entry>();
    entry->song = song;
    entry->path = path;
    entry->plain = plain;
    m_Entries.push_back(std::move(entry));
    return m_Entries.size() - 1;
}

void SampleBatch::Load() {
    const unsigned threads = LoadThreadCount();
    RunSideBySide(m_Entries.size(), threads, [&](size_t i) {
        Entry& e = *m_Entries[i];
        HeldLog held;
        try {
            SoundFilePaths paths;
            e.found = Sample::FindFiles(e.path, e.song, e.plain, paths);
            if (e.found) e.file.Read(paths, threads);
        } catch (...) {
            // An exception ends here as a flag, so one bad file leaves the other jobs running.
            e.failed = true;
        }
        e.texts = held.Take();
    });
    // Every long Ogg's segments, on the same number of threads.
    std::vector<std::pair<Entry*, size_t>> segments;
    // Segments of all files form one flat list, so a single long file can occupy several threads.
    for (auto& e : m_Entries)
        for (size_t s = 0; s < e->file.SegmentCount(); ++s) segments.emplace_back(e.get(), s);
    RunSideBySide(segments.size(), threads, [&](size_t i) {
        try {
            segments[i].first->file.DecodeSegment(segments[i].second);
        } catch (...) {
            // The segment counts as failed; Finish decodes that file serially.
        }
    });
}

std::unique_ptr<Sample> SampleBatch::Take(size_t index) {
    Entry& e = *m_Entries[index];
    for (const std::string& text : e.texts) Logger::Get().Log(text);
    e.texts.clear();
    std::unique_ptr<uint32_t[]> frames;
    uint32_t frameCount = 0;
    if (e.failed) {
        Logger::Get() << "Sample could not be loaded: " << e.path << "\n";
    } else if (e.found) {
        e.file.Finish(frames, frameCount);
    }
    // A file that was not found or failed reaches this with null frames and a count of 0.
    return std::make_unique<Sample>(e.song, std::move(frames), frameCount);
}
