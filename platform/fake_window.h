// A window system for tests: no screen, messages come from the test, and
// what the program asked of the platform is recorded.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/window_system.h"

class FakeWindowSystem : public QueuedWindowSystem {
public:
    // Showing the window activates the program at once, as when it takes the foreground.
    bool activateOnShow = true;
    // Runs when the program would block waiting for a message; by default
    // posts WM_QUIT with code 99, so a test never hangs on a quiet queue.
    std::function<void()> whenIdle;
    // Resources FindResourceA pretends not to have (lower case names), and
    // resources it finds besides the built-in ones.
    std::set<std::string> missingResources;
    std::vector<BuiltInResource> extraResources;

    std::vector<std::string> debugOutput;
    std::vector<bool> cursorCalls;  // each SetCursor: shown or hidden
    int waits = 0;

    void OutputDebugStringA(LPCSTR text) override;
    HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) override;

protected:
    void pollEvents(bool wait) override;
    void showWindow(HWND window) override;
    void showCursor(bool shown) override;
};
