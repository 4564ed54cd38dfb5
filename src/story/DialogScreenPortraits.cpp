// The portrait cache: one bitmap per speaker key, loaded at start-up and kept
// until the Game goes.
#include <map>
#include <mutex>

#include "graphics/Bitmap.h"
#include "story/DialogScreen.h"
#include "story/StorySpeakers.h"

namespace {

// Filled on the loading thread, read on the main thread.
std::mutex g_PortraitCacheMutex;

}  // namespace

std::map<std::string, std::shared_ptr<Bitmap>> g_PortraitCache;

void DialogScreen::LoadPortraits() {
    std::map<std::string, std::shared_ptr<Bitmap>> loaded;
    for (const StorySpeaker& speaker : StorySpeakers()) {
        if (!speaker.portraitFile) continue;
        // Read later by the bitmap loader; a missing file leaves it without a texture.
        auto bitmap = std::make_shared<Bitmap>(speaker.portraitFile);
        const std::string key = speaker.key;
        if (key == "brivo") bitmap->AddTags({"brivoportrait"});
        if (key == "drevik") bitmap->AddTags({"drevikportrait"});
        loaded[key] = std::move(bitmap);
    }
    std::lock_guard<std::mutex> lock(g_PortraitCacheMutex);
    g_PortraitCache.swap(loaded);
}

std::shared_ptr<Bitmap> DialogScreen::GetPortrait(const std::string& key) {
    std::lock_guard<std::mutex> lock(g_PortraitCacheMutex);
    auto it = g_PortraitCache.find(key);
    return it == g_PortraitCache.end() ? nullptr : it->second;
}

void DialogScreen::ClearPortraitCache() {
    std::map<std::string, std::shared_ptr<Bitmap>> gone;
    std::lock_guard<std::mutex> lock(g_PortraitCacheMutex);
    gone.swap(g_PortraitCache);
}
