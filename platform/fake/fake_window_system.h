// A window system for tests: no screen, messages come from the test, and
// what the program asked of the platform is recorded.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/api/resources.h"
#include "platform/standin/window_system.h"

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

    // The user's answer each time a dialog is shown: the command of the
    // button pressed (IDOK), or IDCANCEL for Escape and the close box. With
    // none left, no dialog can be shown.
    std::deque<int> dialogCommands;

    struct DialogCall {
        HINSTANCE instance;
        std::string templateName;
        HWND parent;
        DLGPROC procedure;
        LPARAM initParam;
        INT_PTR result;
    };
    struct ItemTextCall {
        HWND dialog;
        int itemId;
        std::string text;
    };
    struct EndDialogCall {
        HWND dialog;
        INT_PTR result;
    };
    struct InvalidateCall {
        HWND window;
        const RECT* rect;
        BOOL erase;
    };
    // A dialog as the user saw it: its title, its text and its buttons.
    struct ShownDialog {
        std::string title;
        std::string text;
        std::vector<int> buttons;
    };
    std::vector<DialogCall> dialogCalls;
    std::vector<ItemTextCall> itemTextCalls;
    std::vector<EndDialogCall> endDialogCalls;
    std::vector<InvalidateCall> invalidateCalls;
    std::vector<ShownDialog> dialogsShown;

    void OutputDebugStringA(LPCSTR text) override;
    HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) override;
    INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                            DLGPROC dialogProc, LPARAM initParam) override;
    BOOL SetDlgItemTextA(HWND dialog, int itemId, LPCSTR text) override;
    BOOL EndDialog(HWND dialog, INT_PTR result) override;
    BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) override;

  protected:
    void pollEvents(bool wait) override;
    void showWindow(HWND window) override;
    void showCursor(bool shown) override;
    int presentDialog(HWND dialog) override;
};
