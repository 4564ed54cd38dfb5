/*
 * Loads announcer packs from announcer.json files and speaks one of a pack's clips when a named
 * event is played. LoadAll fills g_Announcers, Find looks a pack up there, and Play lets Choose
 * apply the time limits and draw a clip by weight. Each chosen clip then gets its own thread,
 * which loads the sound, hands it to the effect player and keeps it alive until playback ends. All
 * packs share one thread list, mutex and last play id, so a new announcement cuts off the one
 * before it.
 */
#include "audio/Announcer.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/Paths.h"
#include "audio/Sample.h"
#include "audio/SoundEffect.h"
#include "audio/SoundEffectPlayer.h"
#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/MessageChannel.h"
#include "platform/Random.h"
#include "platform/Time.h"

std::map<std::string, std::unique_ptr<Announcer>> g_Announcers;
// -1 until the first clip plays. PlayClip replaces it under the clip mutex, so stopping the old
// voice and recording the new one happen as one step.
std::atomic<int32_t> g_LastAnnouncerPlayId{-1};

namespace {

using nlohmann::json;

// The clip threads. Tracked rather than detached: a clip waits for the audio
// thread to let go of its effect, and once audio is gone that never happens,
// so the shutdown releases and joins them. Never freed: a thread abandoned at
// exit may still wait on it.
struct ClipThreads {
    struct Entry {
        std::thread thread;
        // Shared with the thread, so a detached thread can still set it after its entry is gone.
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex;
    // Only StopClipThreads notifies this; the end of a clip does not.
    std::condition_variable wake;
    bool stopping = false;
    std::vector<Entry> entries;
};

ClipThreads& Clips() {
    static ClipThreads* clips = new ClipThreads;
    return *clips;
}

// Loading happens before the lock is taken, so a slow read holds up neither Play nor the other
// clips. The finished count is read before the effect is queued; read later, a quick finish could
// be missed and the wait would not end.
void PlayClip(std::string path, float volume, std::shared_ptr<std::atomic<bool>> done) {
    auto effect = std::make_unique<SoundEffect>();
    effect->Load(path.c_str(), 1.0f, true);
    const int32_t finished = effect->m_FinishedCount.load();
    ClipThreads& clips = Clips();
    {
        std::unique_lock<std::mutex> lock(clips.mutex);
        if (!clips.stopping) {
            SoundEffectPlayer& player = SoundEffectPlayer::Get();
            // The previous announcement, of any pack, gives way.
            player.Stop(g_LastAnnouncerPlayId.load());
            g_LastAnnouncerPlayId.store(player.PlayEffect(effect.get(), -1, volume, 0, 1.0f, 0.0f));
            // Nothing signals a finished clip, so the count is polled and the effect may outlive
            // its sound by about a second. The wait releases the mutex meanwhile.
            while (!clips.stopping && effect->m_FinishedCount.load() == finished)
                clips.wake.wait_for(lock, std::chrono::milliseconds(1000));
        }
    }
    effect.reset();
    // Must stay last and outside the lock: Play joins threads marked done while holding the mutex,
    // which works only because they no longer need it.
    done->store(true);
}

// The result points into the object and lives no longer than it does. A key holding JSON null
// still gives a non-null pointer.
const json* Member(const json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string StringOr(const json& object, const char* key, const std::string& fallback) {
    const json* v = Member(object, key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

// Array elements or object values, in order; anything else as one element.
std::vector<const json*> Elements(const json& value) {
    std::vector<const json*> out;
    if (value.is_array() || value.is_object()) {
        for (const auto& element : value) out.push_back(&element);
    } else {
        out.push_back(&value);
    }
    return out;
}

// Subtracting unsigned keeps the result right when the tick counter wraps: then = -256
// (0xFFFFFF00) and now = 0x100 give 512 ms.
int32_t Since(uint32_t now, int32_t then) { return static_cast<int32_t>(now - static_cast<uint32_t>(then)); }

}  // namespace

Announcer::Announcer(const json& object, const std::string& folder) {
    m_Name = StringOr(object, "name", "");
    // The title falls back to the name, so the name has to be read first.
    m_Title = StringOr(object, "title", m_Name);
    m_Speaker = StringOr(object, "speaker", "");
    const json* volume = Member(object, "volume");
    m_Volume = volume && volume->is_number() ? volume->get<float>() : 1.0f;

    const json* clips = Member(object, "clips");
    if (!clips || !(clips->is_array() || clips->is_object())) return;
    for (const json* entry : Elements(*clips)) {
        const std::string file = StringOr(*entry, "file", "");
        if (!platform::IsContainedName(file)) {
            Logger::Get() << "announcer clip refused, its file leaves the pack folder: " << file << "\n";
            continue;
        }
        const std::string path = folder + "\\" + file;
        if (!FileSystem::FileExists(path)) {
            Logger::Get() << "announcer clip missing: " << path << "\n";
            continue;
        }
        auto clip = std::make_unique<AnnouncerClip>();
        clip->m_Path = path;
        if (const json* events = Member(*entry, "events")) clip->m_EventWeights = ParseEvents(*events);
        // These are raw pointers to clips that m_Clips owns. Moving the unique_ptr below does not
        // move the clip, so they stay valid.
        for (const auto& [event, weight] : clip->m_EventWeights) m_Events[event].emplace_back(clip.get(), weight);
        m_Clips.push_back(std::move(clip));
    }
}

// Splits at the first colon: "hit:2.5" gives hit with 2.5, plain "hit" gives 1, and "a:b:2" gives
// a with 1 because "b:2" is no number. In a JSON object the values are read and the keys ignored.
std::vector<std::pair<std::string, float>> Announcer::ParseEvents(const json& events) {
    std::vector<std::pair<std::string, float>> out;
    for (const json* element : Elements(events)) {
        if (!element->is_string()) continue;
        const std::string text = element->get<std::string>();
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            out.emplace_back(text, 1.0f);
        else
            out.emplace_back(text.substr(0, colon), ParseWeight(text.substr(colon + 1)));
    }
    return out;
}

float Announcer::ParseWeight(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float weight = std::strtof(begin, &end);
    // No digits, overflow to infinity and subnormal results fall back to 1. Zero is kept, and
    // trailing text is ignored, so "2x" gives 2.
    if (end == begin || !std::isfinite(weight) || std::fpclassify(weight) == FP_SUBNORMAL) return 1.0f;
    return weight;
}

void Announcer::LoadAll() {
    Logger& log = Logger::Get();
    log << "digging up announcers\n";
    const Game* game = Game::Get();
    const std::string assets = game ? game->m_AssetFolder : std::string(".\\");
    const std::vector<std::string> roots = game ? game->m_ContentRoots : std::vector<std::string>{""};
    for (const std::string& root : roots) {
        // A root whose name is refused resolves to nothing (ResolvePath logs it).
        const std::string resolved = FileSystem::ResolvePath("Announcers", nullptr, root);
        if (resolved.empty()) continue;
        const std::string folder = assets + resolved;
        log << "\t announcersfolder " << folder << "\n";
        for (const std::string& entry : FileSystem::ListDirectory(folder)) {
            log << "\t\t subfolder " << entry << "\n";
            std::stringstream stream;
            json object;
            if (!FileSystem::ReadFileToStream(stream, entry + "\\announcer.json") ||
                !FileSystem::LoadJsonFile(stream, object)) {
                GetDebugChannel() << "failed to load announcer.json\n";
                log << "failed to load announcer.json in " << entry << "\n";
                continue;
            }
            auto pack = std::make_unique<Announcer>(object, entry);
            if (pack->m_Name.empty()) {
                log << "announcer.json without a name in " << entry << "\n";
                continue;
            }
            if (!FileSystem::IsSafePackName(pack->m_Name)) {
                log << "announcer pack name refused: " << pack->m_Name << "\n";
                continue;
            }
            const std::string name = pack->m_Name;
            // A later pack of the same name replaces and destroys the earlier one, so pointers
            // from Find to the old pack go stale.
            g_Announcers[name] = std::move(pack);
        }
    }
}

Announcer* Announcer::Find(const std::string& name) {
    auto it = g_Announcers.find(name);
    return it == g_Announcers.end() ? nullptr : it->second.get();
}

const AnnouncerClip* Announcer::Choose(const std::string& eventName, float minimumIntervalSeconds, bool forced) {
    auto found = m_Events.find(eventName);
    if (found == m_Events.end()) return nullptr;
    const uint32_t now = platform::TickCount32();

    // An interval of 0 neither checks nor records the event's time. With 5 seconds asked and 3200
    // ms passed, the event is refused and its old time stands. Forcing does not bypass this, only
    // the 1500 ms gap between a pack's clips.
    if (minimumIntervalSeconds != 0.0f) {
        auto last = m_LastEventTime.find(eventName);
        if (last != m_LastEventTime.end() &&
            minimumIntervalSeconds > static_cast<float>(Since(now, last->second)) / 1000.0f)
            return nullptr;
        m_LastEventTime[eventName] = static_cast<int32_t>(now);
    }
    // An event refused here has already renewed its own interval above.
    if (!forced && m_HasPlayed && Since(now, m_LastPlayTime) < 1500) return nullptr;
    m_LastPlayTime = static_cast<int32_t>(now);
    m_HasPlayed = true;

    const auto& entries = found->second;
    float sum = 0.0f;
    for (const auto& entry : entries) sum += entry.second;
    // r lies between 0 and the sum, and m steps down from the sum. Weights 1 and 3 give sum 4: r =
    // 3.5 reaches m = 3 and takes the first clip, r = 2 goes on to m = 0 and takes the second.
    const float r = static_cast<float>(platform::Rand()) / (static_cast<float>(platform::kRandMax) / sum);
    float m = sum;
    for (const auto& entry : entries) {
        m -= entry.second;
        if (r >= m) return entry.first;
    }
    // Rounding can leave m slightly above a tiny r after the last entry; Play then stays silent.
    return nullptr;
}

void Announcer::Play(const std::string& eventName, float minimumIntervalSeconds, bool forced) {
    const AnnouncerClip* clip = Choose(eventName, minimumIntervalSeconds, forced);
    if (!clip) return;
    const Game* game = Game::Get();
    const float announcer = game ? game->m_AnnouncerVolume : 1.0f;
    const float music = game ? game->m_MusicVolume : 1.0f;
    const float level = m_Volume * announcer * music;

    ClipThreads& clips = Clips();
    std::lock_guard<std::mutex> lock(clips.mutex);
    // Clips that have ended are joined here, so the list stays short.
    for (size_t i = clips.entries.size(); i-- > 0;) {
        if (!clips.entries[i].done->load()) continue;
        clips.entries[i].thread.join();
        clips.entries.erase(clips.entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (clips.stopping) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The thread gets its own copy of the path, so it does not depend on the pack staying loaded.
    // The level is squared: 0.5 overall plays at 0.25.
    clips.entries.push_back({std::thread(PlayClip, clip->m_Path, level * level, done), done});
}

void Announcer::StopClipThreads() {
    ClipThreads& clips = Clips();
    {
        std::lock_guard<std::mutex> lock(clips.mutex);
        // Set first, under the mutex: from here no clip thread can queue a play, so the flush
        // below catches them all.
        clips.stopping = true;
    }
    // No audio thread runs now: the effect player's pending commands are taken
    // here and every voice stopped, so no queued play still names a clip once
    // its thread frees it.
    SoundEffectPlayer& player = SoundEffectPlayer::Get();
    player.StopAll();
    int16_t frame[2] = {0, 0};
    player.Mix(frame, 0);
    std::vector<ClipThreads::Entry> entries;
    {
        std::lock_guard<std::mutex> lock(clips.mutex);
        // Swapped out so the joins run without the mutex, which a waking clip thread must take
        // again before it can leave its wait.
        entries.swap(clips.entries);
    }
    clips.wake.notify_all();
    for (auto& entry : entries)
        if (entry.thread.joinable()) entry.thread.join();
    std::lock_guard<std::mutex> lock(clips.mutex);
    // Lets Play start clips again afterwards.
    clips.stopping = false;
}

// Detaches without waiting, since destroying a joinable std::thread would end the process.
void Announcer::AbandonClipThreads() {
    ClipThreads& clips = Clips();
    std::lock_guard<std::mutex> lock(clips.mutex);
    for (auto& entry : clips.entries)
        if (entry.thread.joinable()) entry.thread.detach();
    clips.entries.clear();
}

// Includes threads that have finished but that Play has not joined yet.
size_t Announcer::ClipThreadCount() {
    ClipThreads& clips = Clips();
    std::lock_guard<std::mutex> lock(clips.mutex);
    return clips.entries.size();
}
