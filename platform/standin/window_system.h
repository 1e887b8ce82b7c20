// What stands behind the window calls of win32_api.h on hosts other than Windows.
//
// QueuedWindowSystem keeps what every such host shares: window classes, one
// message queue per program, window procedures, the built-in resources and
// the default message handling. A backend only says where its events come
// from and what showing a window or a cursor means for it.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/win32_api.h"

#ifndef _WIN32

// A control of a dialog: a static text or a push button.
struct DialogItem {
    int id;
    bool button;
    std::string text;  // Windows-1252
};

struct HWND__ {
    WNDPROC procedure = nullptr;
    std::string className;
    std::string title;
    HICON icon = nullptr;
    bool destroyed = false;
    // Dialogs only: their procedure, controls and how they ended.
    DLGPROC dialogProcedure = nullptr;
    std::vector<DialogItem> items;
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
};

// An icon resource: a square of palette indices and its 8-bit RGB palette.
struct HICON__ {
    int size = 0;
    const unsigned char* indices = nullptr;
    const unsigned char* palette = nullptr;
};

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    virtual ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) = 0;
    virtual HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                                 int x, int y, int width, int height, HWND parent, HMENU menu,
                                 HINSTANCE instance, LPVOID param) = 0;
    virtual BOOL ShowWindow(HWND window, int cmdShow) = 0;
    virtual BOOL UpdateWindow(HWND window) = 0;
    virtual BOOL DestroyWindow(HWND window) = 0;
    virtual LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    virtual BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                              UINT removeFlags) = 0;
    virtual BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) = 0;
    virtual BOOL TranslateMessage(const MSG* msg) = 0;
    virtual LRESULT DispatchMessageA(const MSG* msg) = 0;
    virtual BOOL WaitMessage() = 0;
    virtual HCURSOR SetCursor(HCURSOR cursor) = 0;
    virtual HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) = 0;
    virtual HICON LoadIconA(HINSTANCE instance, LPCSTR name) = 0;
    virtual HGDIOBJ GetStockObject(int object) = 0;
    virtual HWND GetForegroundWindow() = 0;
    virtual void OutputDebugStringA(LPCSTR text) = 0;
    virtual HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) = 0;
    virtual HGLOBAL LoadResource(HMODULE module, HRSRC resource) = 0;
    virtual LPVOID LockResource(HGLOBAL data) = 0;
    virtual DWORD SizeofResource(HMODULE module, HRSRC resource) = 0;
    virtual INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                    DLGPROC dialogProc, LPARAM initParam) = 0;
    virtual BOOL SetDlgItemTextA(HWND dialog, int itemId, LPCSTR text) = 0;
    virtual BOOL EndDialog(HWND dialog, INT_PTR result) = 0;
    virtual BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) = 0;
};

// Every call of win32_api.h goes to this system from now on.
void installWindowSystem(WindowSystem* system);

// The module instance that hosts hand to WinMain.
HINSTANCE programInstance();

class QueuedWindowSystem : public WindowSystem {
  public:
    ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) override;
    HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                         int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                         LPVOID param) override;
    BOOL ShowWindow(HWND window, int cmdShow) override;
    BOOL UpdateWindow(HWND window) override;
    BOOL DestroyWindow(HWND window) override;
    LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostQuitMessage(int exitCode) override;
    BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                      UINT removeFlags) override;
    BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) override;
    BOOL TranslateMessage(const MSG* msg) override;
    LRESULT DispatchMessageA(const MSG* msg) override;
    BOOL WaitMessage() override;
    HCURSOR SetCursor(HCURSOR cursor) override;
    HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) override;
    HICON LoadIconA(HINSTANCE instance, LPCSTR name) override;
    HGDIOBJ GetStockObject(int object) override;
    HWND GetForegroundWindow() override;
    void OutputDebugStringA(LPCSTR text) override;
    HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) override;
    HGLOBAL LoadResource(HMODULE module, HRSRC resource) override;
    LPVOID LockResource(HGLOBAL data) override;
    DWORD SizeofResource(HMODULE module, HRSRC resource) override;
    INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                            DLGPROC dialogProc, LPARAM initParam) override;
    BOOL SetDlgItemTextA(HWND dialog, int itemId, LPCSTR text) override;
    BOOL EndDialog(HWND dialog, INT_PTR result) override;
    BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) override;

    // Puts a message at the end of the queue, as the platform does with input.
    void postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Calls the window's procedure at once, as the platform does with sent messages.
    LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND mainWindow() const { return windows_.empty() ? nullptr : windows_.front(); }

  protected:
    // Moves the platform's pending events into the queue; with wait set, blocks
    // until at least one event has arrived.
    virtual void pollEvents(bool wait) = 0;
    // The backend's part of creating, showing and destroying a window; false
    // makes CreateWindowExA fail.
    virtual bool openWindow(HWND window) { return window != nullptr; }
    virtual void showWindow(HWND) {}
    virtual void closeWindow(HWND) {}
    virtual void showCursor(bool) {}
    // Runs before the queue blocks in GetMessageA or WaitMessage.
    virtual void beforeBlocking() {}
    // Shows a modal dialog, its title and controls, until the user picks a
    // command: a button's identifier, or IDCANCEL for Escape and the close
    // box. -1 when no dialog can be shown here.
    virtual int presentDialog(HWND /*dialog*/) { return -1; }

    std::deque<MSG> queue_;

  private:
    // Hands queued messages to their windows while a modal dialog is up.
    void dispatchWhileModal();

    struct WindowClass {
        std::string name;
        WNDCLASSEXA description;
    };
    std::vector<WindowClass> classes_;
    std::vector<HWND> windows_;
    std::vector<std::unique_ptr<HWND__>> dialogs_;
    HWND foreground_ = nullptr;
    bool cursorShown_ = true;
};

#endif
