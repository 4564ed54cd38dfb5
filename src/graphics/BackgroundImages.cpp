/*
 * Finds, loads and cross-fades the background and preview pictures of the playable requested last.
 * Request only notes the playable; Update waits until requests settle, starts fading out the shown
 * pairs and gives the found paths to a worker thread, which queues the loaded pair in m_Ready.
 * DrawBackground moves queued pairs into m_Images, so DrawPreview shows a new pair only after
 * that. Update also joins finished workers and drops faded pairs, so it has to be called
 * regularly.
 */
#include "graphics/BackgroundImages.h"

#include <algorithm>
#include <exception>

#include "core/FileSystem.h"
#include "core/Game.h"
#include "core/Logger.h"
#include "core/ProtectedObjectAccess.h"
#include "core/RelaxedAccess.h"
#include "graphics/Bitmap.h"
#include "graphics/Draw2D.h"
#include "graphics/GlCheck.h"
#include "library/SongData.h"

namespace {

// The C library's 15-bit generator, seeded here on its own: platform::Rand's
// state belongs to the thread that draws from it.
int FirstGenericDraw(uint32_t seed) {
    // Unsigned arithmetic wraps without overflow, and bits 16 to 30 are the result: seed 0 gives
    // 2531011 >> 16 = 38, seed 1 gives 41.
    seed = seed * 214013u + 2531011u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
}

// The order of the names is the order of preference; an empty string means that none of them
// exists.
std::string FirstExisting(const SongData& song, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        std::string path = song.FilePath(name);
        if (FileSystem::FileExists(path)) return path;
    }
    return std::string();
}

}  // namespace

BackgroundImages& BackgroundImages::Instance() {
    static BackgroundImages instance;
    return instance;
}

BackgroundImages::BackgroundImages() {
    // Update starts its workers through this member, so a replacement has to return a thread that
    // can be joined.
    m_StartThread = [](std::function<void()> body) { return std::thread(std::move(body)); };
}

// The worker bodies use this object, so they have to end before its members go.
BackgroundImages::~BackgroundImages() { Shutdown(); }

int32_t BackgroundImages::Now() const {
    // A clock set here takes precedence over the game's; with neither, the time is 0.
    if (m_Clock) return m_Clock();
    const Game* game = Game::Get();
    return game ? game->GetClockMilliseconds() : 0;
}

void BackgroundImages::Request(const PlayableBase* playable) {
    // Each call restarts the wait in Update, so of a quick series only the last playable is
    // loaded.
    m_RequestTime = Now();
    m_RequestPending = true;
    m_RequestedPlayable = playable;
}

void BackgroundImages::ForgetPlayable(const PlayableBase* playable) {
    // FindFiles reads the playable later through this raw pointer, so a playable must be forgotten
    // before it is destroyed. A request for another playable stays as it is.
    if (!playable || m_RequestedPlayable != playable) return;
    m_RequestedPlayable = nullptr;
    m_RequestPending = false;
}

// Fading in takes 200 ms: 50 ms after addedTime alpha is 0.25. Fading out holds alpha at 1 for 200
// ms and then falls for another 200, so it is 1 at 100 ms, 0.5 at 300 and 0 at 400.
float BackgroundImages::FadeAlpha(const LoadedImage& image, int32_t t) {
    if (!image.fadingOut) return std::clamp(static_cast<float>(t - image.addedTime) / 200.0f, 0.0f, 1.0f);
    return 1.0f - std::clamp(static_cast<float>(t - (image.fadeOutStart + 200)) / 200.0f, 0.0f, 1.0f);
}

int BackgroundImages::GenericIndex(const PlayableBase* playable, int count) {
    if (count <= 0) return -1;
    int32_t seed = 0;
    // The sum of the name's bytes is the seed, so a name keeps its index while the count stays the
    // same. The cast makes bytes above 127 negative whatever the sign of char. "Ab" gives 65 + 98
    // = 163, which draws 570, so with 4 files the index is 2.
    if (playable)
        for (char c : playable->GetName()) seed += static_cast<int8_t>(c);
    return FirstGenericDraw(static_cast<uint32_t>(seed)) % count;
}

void BackgroundImages::Update() {
    // Workers that are done leave; the others stay.
    for (size_t i = m_Workers.size(); i-- > 0;) {
        // Pairs with the release store at the end of LoadPair, so the join below waits only for a
        // thread that has finished its loading.
        if (!m_Workers[i].done->load(std::memory_order_acquire)) continue;
        if (m_Workers[i].thread && m_Workers[i].thread->joinable()) m_Workers[i].thread->join();
        m_Workers.erase(m_Workers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const int32_t t = Now();
    {
        ProtectedObjectAccess<std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
        for (size_t i = images->size(); i-- > 0;) {
            const LoadedImage& image = (*images)[i];
            // FadeAlpha has reached 0 after 400 ms, so no visible picture is dropped.
            if (image.fadingOut && t - image.fadeOutStart > 400) images->erase(images->begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Scrolling quickly through a list loads nothing.
    if (!m_RequestPending || t - m_RequestTime <= 150) return;
    m_RequestPending = false;
    {
        ProtectedObjectAccess<std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
        for (LoadedImage& image : *images) {
            // A pair already fading keeps its start time; a new one would bring it back to full
            // alpha.
            if (image.fadingOut) continue;
            image.fadingOut = true;
            image.fadeOutStart = t;
        }
    }
    // The search runs on the calling thread and the worker gets copies of the paths, because a
    // later request may rewrite both members while it is still loading.
    FindFiles(m_RequestedPlayable);
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread =
            m_StartThread([this, background = m_BackgroundPath, preview = m_PreviewPath, done]() mutable {
                LoadPair(std::move(background), std::move(preview), done);
            });
        m_Workers.push_back(Worker{std::make_unique<std::thread>(std::move(thread)), done});
    } catch (const std::exception& e) {
        // The old pair fades out as after a failed load.
        Logger::Get() << "BackgroundImages: could not start a picture loader: " << e.what() << "\n";
    }
}

void BackgroundImages::FindFiles(const PlayableBase* playable) {
    m_BackgroundPath.clear();
    m_PreviewPath.clear();
    const Game* game = Game::Get();
    const std::string assets = game ? game->m_AssetFolder : std::string();
    // A null playable, or one that is not a song, fails the cast: it gets a generic background and
    // no preview.
    if (const auto* song = dynamic_cast<const SongData*>(playable)) {
        m_BackgroundPath = FirstExisting(*song, {"background.jpg", "background.png", "background.jpeg"});
        m_PreviewPath = FirstExisting(*song, {"preview.jpg", "preview.png", "preview.jpeg", "preview.gif"});
        const std::string pack = assets + "DLC\\" + song->PackFolder();
        // The pack's defaults fill only what the song's own folder did not provide.
        if (m_BackgroundPath.empty() && FileSystem::FileExists(pack + "\\background-default.jpg"))
            m_BackgroundPath = pack + "\\background-default.jpg";
        if (m_PreviewPath.empty() && FileSystem::FileExists(pack + "\\preview-default.jpg"))
            m_PreviewPath = pack + "\\preview-default.jpg";
    }
    // Only the background has a generic fallback; the preview path may stay empty.
    if (!m_BackgroundPath.empty()) return;
    std::vector<std::string> files;
    try {
        for (std::string& entry : FileSystem::ListDirectory(assets + "UI_Backgrounds"))
            if (FileSystem::FileExists(entry)) files.push_back(std::move(entry));
    } catch (const std::exception& e) {
        Logger::Get() << "BackgroundImages: could not list UI_Backgrounds: " << e.what() << "\n";
    }
    if (files.empty()) {
        Logger::Get() << "BackgroundImages: no generic background in " << assets << "UI_Backgrounds\n";
        return;
    }
    // The list is not empty here, so GenericIndex cannot return -1, which the cast would turn into
    // a huge index.
    m_BackgroundPath = files[static_cast<size_t>(GenericIndex(playable, static_cast<int>(files.size())))];
}

// Runs on a worker thread and takes the paths by value, so it does not touch the path members.
void BackgroundImages::LoadPair(std::string backgroundPath, std::string previewPath,
                                std::shared_ptr<std::atomic<bool>> done) {
    auto background = std::make_shared<Bitmap>();
    background->SetSourceString(backgroundPath, true);
    background->Preload();
    background->m_DefaultScreenMode = 0;
    auto preview = std::make_shared<Bitmap>();
    preview->SetSourceString(previewPath, true);
    preview->Preload();
    preview->m_DefaultScreenMode = 2;
    // One loaded picture is enough to queue the pair. If both failed, nothing is queued and the
    // old pair still fades out.
    if (background->m_Width != 0 || preview->m_Width != 0) {
        // Several workers can finish at once, so they take turns to enqueue; the draining side
        // does not take this lock.
        std::lock_guard<std::mutex> lock(m_ReadyMutex);
        m_Ready.enqueue(BitmapPair(std::move(background), std::move(preview)));
    }
    // This has to come last: if the flag were set earlier, the join in Update could hold up its
    // caller until the loading ended.
    done->store(true, std::memory_order_release);
}

void BackgroundImages::TakeReadyPairs(int32_t t) {
    // DrawBackground already holds m_ImagesMutex when it calls this, so the same thread must be
    // able to lock that mutex again.
    ProtectedObjectAccess<std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
    BitmapPair pair;
    while (m_Ready.try_dequeue(pair)) {
        LoadedImage image;
        image.background = std::move(pair.first);
        image.preview = std::move(pair.second);
        // The fade-in counts from the moment the pair is taken over, so time spent loading or
        // queued does not shorten it.
        image.addedTime = t;
        images->push_back(std::move(image));
    }
}

void BackgroundImages::DrawBackground() {
    Game* game = Game::Get();
    if (!game) return;
    GL_CHECK(glDisable(GL_DEPTH_TEST));
    ProtectedObjectAccess<std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
    const int32_t t = Now();
    TakeReadyPairs(t);
    const float W = static_cast<float>(game->m_windowWidth.load(std::memory_order_relaxed));
    const float H = static_cast<float>(game->m_windowHeight.load(std::memory_order_relaxed));
    // Oldest first: newer pictures cover older ones.
    for (const LoadedImage& image : *images) {
        Bitmap* background = image.background.get();
        // A picture that did not load has no size to keep.
        if (!background || background->m_Width <= 0 || background->m_Height <= 0) continue;
        // The picture fills the window's height, keeps its proportions and is centred: 1600 by 900
        // in a window of 1200 by 900 gives w = 1600 and a left edge of -200, so 200 pixels are cut
        // off on each side.
        const float w = H * static_cast<float>(background->m_Width) / static_cast<float>(background->m_Height);
        background->Draw(ScreenRect{(W - w) * 0.5f, 0.0f, w, H}, FadeAlpha(image, t), 0, 4);
    }
    // Black at alpha 204 of 255, or 80 percent, goes over the pictures but under the vignette.
    if (RelaxedLoad(game->m_HighContrast)) {
        game->m_DrawColor = sf::Color(0, 0, 0, 204);
        DrawFilledScreenRect(*game, ScreenRect{0.0f, 0.0f, 1.0f, 1.0f}, 3);
    }
    if (game->m_VignetteBitmap) game->m_VignetteBitmap->Draw(ScreenRect{0.0f, 0.0f, 1.0f, 1.0f}, 0.85f, 0, 4);
}

void BackgroundImages::DrawPreview(float x, float y, float w, float h) {
    ProtectedObjectAccess<std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
    const int32_t t = Now();
    for (const LoadedImage& image : *images) {
        Bitmap* preview = image.preview.get();
        if (!preview || preview->m_Width <= 0 || preview->m_Height <= 0) continue;
        preview->Draw(ScreenRect{x, y, w, h}, FadeAlpha(image, t), 0, 4);
    }
}

// The shown pairs vanish without a fade. A pending request, running workers and queued pairs are
// left alone, so a new pair can still appear afterwards.
void BackgroundImages::Clear() {
    {
        ProtectedObjectAccess<std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
        images->clear();
    }
    // Relaxed order is enough for a bare count, but a reader must not take a new value as a sign
    // that other data is visible.
    m_ClearCount.fetch_add(1, std::memory_order_relaxed);
}

void BackgroundImages::Shutdown() {
    // Joining comes first, because a running worker could still queue a pair after the queue was
    // emptied. A second call finds nothing left, so the destructor may follow an explicit
    // Shutdown.
    for (Worker& worker : m_Workers)
        if (worker.thread && worker.thread->joinable()) worker.thread->join();
    m_Workers.clear();
    {
        ProtectedObjectAccess<std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
        images->clear();
    }
    BitmapPair pair;
    while (m_Ready.try_dequeue(pair)) {
    }
}

const PlayableBase* BackgroundImages::RequestedPlayable() const { return m_RequestedPlayable; }

int32_t BackgroundImages::RequestTimeMs() const { return m_RequestTime; }

int32_t BackgroundImages::ClearCount() const { return m_ClearCount.load(std::memory_order_relaxed); }

std::vector<BackgroundImages::LoadedImage> BackgroundImages::ShownPairs() const {
    // The copy shares the bitmaps, so they outlive a Clear for as long as the caller keeps it.
    ProtectedObjectAccess<const std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
    return *images;
}

bool BackgroundImages::NewestPairFullyShown(std::string& background, std::string& preview) const {
    ProtectedObjectAccess<const std::vector<LoadedImage>> images(m_ImagesMutex, m_Images);
    if (images->empty()) return false;
    const LoadedImage& newest = images->back();
    // Alpha reaches 1 no sooner than 200 ms after the pair was taken over.
    if (newest.fadingOut || FadeAlpha(newest, Now()) < 1.0f) return false;
    // A picture without a width did not load and does not hold up the answer; one with a width
    // must also have its texture. Both output strings stay untouched unless the result is true.
    for (const auto& bitmap : {newest.background, newest.preview})
        if (!bitmap || (bitmap->m_Width > 0 && !bitmap->m_Texture)) return false;
    background = newest.background->m_Path;
    preview = newest.preview->m_Path;
    return true;
}
