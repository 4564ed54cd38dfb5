#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Opens a web address or a folder with the desktop's handler (xdg-open).
// Only these are opened:
//  - http:// and https:// addresses without control characters;
//  - existing folders, passed on as absolute paths (so nothing reads as an option);
//  - the game's own "Tracks\readme.txt".
// Anything else is refused and logged. Returns true when the opener was started.
bool OpenExternal(const std::string& target);

// The argument OpenExternal would hand to the opener, or empty when refused
// (with the reason in `reason`).
std::optional<std::string> ExternalOpenArgument(const std::string& target, std::string* reason = nullptr);

// Starts the opener with one argument.
class ExternalLauncher {
public:
    virtual ~ExternalLauncher() = default;
    virtual bool Launch(const std::string& argument) = 0;
};

// Replaces the launcher; nullptr restores xdg-open.
void SetExternalLauncher(ExternalLauncher* launcher);

// Test launcher: records the arguments.
class RecordingLauncher : public ExternalLauncher {
public:
    bool Launch(const std::string& argument) override {
        launched.push_back(argument);
        return result;
    }
    std::vector<std::string> launched;
    bool result = true;
};

}  // namespace platform
