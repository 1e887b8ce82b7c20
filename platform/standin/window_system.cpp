/*
 * Stands in for the Win32 window, message, resource and dialog calls on hosts other than Windows.
 * The free functions forward their arguments unchanged to the one installed WindowSystem, so
 * installWindowSystem has to run before any of them. QueuedWindowSystem answers them with a single
 * message queue: pollEvents fills it, PeekMessageA and GetMessageA read it, and DispatchMessageA
 * calls the window's procedure, while sendMessage goes round the queue. Handles are plain pointers
 * to objects kept here or in the built-in resource table, and destroyed windows are only flagged,
 * so that later calls can still test them.
 */
#include "platform/standin/window_system.h"

#ifndef _WIN32

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/api/resources.h"
#include "platform/standin/windows1252.h"

namespace {

// Null until installWindowSystem runs; the forwarders below dereference it without a check.
WindowSystem* current = nullptr;

// The address of a static byte serves as a unique, non-null handle; nothing is stored behind it.
HINSTANCE__* theInstance() {
    static char instance;
    return reinterpret_cast<HINSTANCE__*>(&instance);
}

HCURSOR__* arrowCursor() {
    static char cursor;
    return reinterpret_cast<HCURSOR__*>(&cursor);
}

struct StockObject {};
StockObject blackBrush;

// A null name matches nothing, not even another null. Case is ignored, as Windows does for class
// and resource names.
bool sameName(LPCSTR a, LPCSTR b) {
    return a && b && strcasecmp(a, b) == 0;
}

// Win32 passes numeric resource identifiers in the pointer itself, so a value below 0x10000 is a
// number and must not be read as a string: identifier 101 arrives as address 0x65. Null counts as
// a number too.
bool isIntegerResource(LPCSTR name) {
    return reinterpret_cast<std::uintptr_t>(name) < 0x10000;
}

const BuiltInDialog* findDialogTemplate(LPCSTR name) {
    if (isIntegerResource(name)) return nullptr;
    for (const BuiltInDialog& dialog : builtInDialogs())
        if (sameName(dialog.name, name)) return &dialog;
    return nullptr;
}

}  // namespace

// Only the pointer is kept, so the caller still owns the system and must keep it alive while calls
// are made.
void installWindowSystem(WindowSystem* system) {
    current = system;
}
HINSTANCE programInstance() {
    return theInstance();
}

ATOM RegisterClassExA(const WNDCLASSEXA* c) {
    return current->RegisterClassExA(c);
}
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    return current->CreateWindowExA(exStyle, className, windowName, style, x, y, width, height,
                                    parent, menu, instance, param);
}
BOOL ShowWindow(HWND w, int cmdShow) {
    return current->ShowWindow(w, cmdShow);
}
BOOL UpdateWindow(HWND w) {
    return current->UpdateWindow(w);
}
BOOL DestroyWindow(HWND w) {
    return current->DestroyWindow(w);
}
LRESULT DefWindowProcA(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return current->DefWindowProcA(w, m, wp, lp);
}
void PostQuitMessage(int exitCode) {
    current->PostQuitMessage(exitCode);
}
BOOL PeekMessageA(MSG* msg, HWND w, UINT lo, UINT hi, UINT remove) {
    return current->PeekMessageA(msg, w, lo, hi, remove);
}
BOOL GetMessageA(MSG* msg, HWND w, UINT lo, UINT hi) {
    return current->GetMessageA(msg, w, lo, hi);
}
BOOL TranslateMessage(const MSG* msg) {
    return current->TranslateMessage(msg);
}
LRESULT DispatchMessageA(const MSG* msg) {
    return current->DispatchMessageA(msg);
}
BOOL WaitMessage() {
    return current->WaitMessage();
}
HCURSOR SetCursor(HCURSOR cursor) {
    return current->SetCursor(cursor);
}
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return current->LoadCursorA(instance, name);
}
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return current->LoadIconA(instance, name);
}
HGDIOBJ GetStockObject(int object) {
    return current->GetStockObject(object);
}
HWND GetForegroundWindow() {
    return current->GetForegroundWindow();
}
void OutputDebugStringA(LPCSTR text) {
    current->OutputDebugStringA(text);
}
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    return current->FindResourceA(module, name, type);
}
HGLOBAL LoadResource(HMODULE module, HRSRC r) {
    return current->LoadResource(module, r);
}
LPVOID LockResource(HGLOBAL data) {
    return current->LockResource(data);
}
DWORD SizeofResource(HMODULE module, HRSRC r) {
    return current->SizeofResource(module, r);
}
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM init) {
    return current->DialogBoxParamA(instance, templateName, parent, proc, init);
}
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    return current->SetDlgItemTextA(dialog, id, text);
}
BOOL EndDialog(HWND dialog, INT_PTR result) {
    return current->EndDialog(dialog, result);
}
BOOL InvalidateRect(HWND w, const RECT* rect, BOOL erase) {
    return current->InvalidateRect(w, rect, erase);
}

// --- QueuedWindowSystem -----------------------------------------------------

ATOM QueuedWindowSystem::RegisterClassExA(const WNDCLASSEXA* c) {
    if (!c || !c->lpszClassName || !c->lpfnWndProc) return 0;
    // The name is copied into a string of its own, because the copied description still points at
    // the caller's text. The atom is the class's position counted from 1, which leaves 0 to mean
    // failure.
    classes_.push_back({c->lpszClassName, *c});
    return static_cast<ATOM>(classes_.size());
}

// Only the class and the title are used. When a name was registered twice, the first registration
// wins.
HWND QueuedWindowSystem::CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD, int,
                                         int, int, int, HWND, HMENU, HINSTANCE, LPVOID) {
    auto found = std::find_if(classes_.begin(), classes_.end(), [&](const WindowClass& c) {
        return sameName(c.name.c_str(), className);
    });
    if (found == classes_.end()) return nullptr;
    HWND window = new HWND__;
    window->procedure = found->description.lpfnWndProc;
    window->className = found->name;
    window->title = windowName ? windowName : "";
    window->icon = found->description.hIcon;
    // The window is filled in before the backend sees it, so openWindow can already use its title
    // and icon.
    if (!openWindow(window)) {
        delete window;
        return nullptr;
    }
    // Listed before WM_CREATE is sent, so mainWindow() already finds the first window while its
    // procedure handles that message. The procedure's answer to WM_CREATE is ignored.
    windows_.push_back(window);
    sendMessage(window, WM_CREATE, 0, 0);
    return window;
}

BOOL QueuedWindowSystem::ShowWindow(HWND window, int) {
    if (!window || window->destroyed) return FALSE;
    foreground_ = window;
    showWindow(window);
    return FALSE;
}

BOOL QueuedWindowSystem::UpdateWindow(HWND window) {
    return window && !window->destroyed;
}

BOOL QueuedWindowSystem::DestroyWindow(HWND window) {
    if (!window || window->destroyed) return FALSE;
    // Must come before the flag is set: sendMessage drops messages to destroyed windows, so the
    // procedure would otherwise never see WM_DESTROY.
    sendMessage(window, WM_DESTROY, 0, 0);
    // The object is not deleted, because queued messages may still hold this handle and
    // DispatchMessageA reads the flag through it.
    window->destroyed = true;
    if (foreground_ == window) foreground_ = nullptr;
    closeWindow(window);
    return TRUE;
}

LRESULT QueuedWindowSystem::DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// WM_QUIT joins the end of the queue, so messages posted earlier are still handled first.
void QueuedWindowSystem::PostQuitMessage(int exitCode) {
    postMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// Never blocks, and ignores the window and range filters. Without PM_REMOVE the message stays in
// front and the next call returns it again. WM_QUIT gives TRUE here, unlike in GetMessageA.
BOOL QueuedWindowSystem::PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    pollEvents(false);
    if (queue_.empty()) return FALSE;
    *msg = queue_.front();
    if (removeFlags & PM_REMOVE) queue_.pop_front();
    return TRUE;
}

BOOL QueuedWindowSystem::GetMessageA(MSG* msg, HWND, UINT, UINT) {
    pollEvents(false);
    // Loops because a wait may end with an event that put no message in the queue; beforeBlocking
    // runs ahead of each wait.
    while (queue_.empty()) {
        beforeBlocking();
        pollEvents(true);
    }
    *msg = queue_.front();
    queue_.pop_front();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Only reports whether the message is a key press; no character message is queued.
BOOL QueuedWindowSystem::TranslateMessage(const MSG* msg) {
    return msg && msg->message == WM_KEYDOWN;
}

LRESULT QueuedWindowSystem::DispatchMessageA(const MSG* msg) {
    // Covers messages without a window, such as WM_QUIT, and those still queued when their window
    // was destroyed.
    if (!msg || !msg->hwnd || msg->hwnd->destroyed || !msg->hwnd->procedure) return 0;
    return msg->hwnd->procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Leaves the message in the queue for the next read, and returns at once if one is already there.
BOOL QueuedWindowSystem::WaitMessage() {
    pollEvents(false);
    while (queue_.empty()) {
        beforeBlocking();
        pollEvents(true);
    }
    return TRUE;
}

// Only shown or hidden is tracked, so any non-null cursor counts as the arrow when it is handed
// back as the previous one.
HCURSOR QueuedWindowSystem::SetCursor(HCURSOR cursor) {
    HCURSOR previous = cursorShown_ ? arrowCursor() : nullptr;
    cursorShown_ = cursor != nullptr;
    showCursor(cursorShown_);
    return previous;
}

HCURSOR QueuedWindowSystem::LoadCursorA(HINSTANCE, LPCSTR name) {
    return name == IDC_ARROW ? arrowCursor() : nullptr;
}

HICON QueuedWindowSystem::LoadIconA(HINSTANCE, LPCSTR name) {
    // An icon resource holds a square of indices followed by a 768-byte palette.
    // A deque keeps every icon where it is while more are loaded.
    static std::deque<HICON__> loaded;
    HRSRC found = FindResourceA(nullptr, name, "icon");
    if (!found) return nullptr;
    auto* resource = reinterpret_cast<const BuiltInResource*>(found);
    // The size is unsigned, so without this check the subtractions below would wrap round for a
    // resource shorter than its palette.
    if (resource->size <= 768) return nullptr;
    // Finds the smallest square that holds the indices: 1792 bytes leave 1024, giving a side of
    // 32. With 1768 bytes, 1000 are left; the search also stops at 32, but 1024 differs from 1000
    // and the icon is refused.
    int side = 1;
    while (static_cast<std::uint32_t>(side * side) < resource->size - 768) ++side;
    if (static_cast<std::uint32_t>(side * side) != resource->size - 768) return nullptr;
    // The icon points into the resource's own bytes, with the palette right after the indices; no
    // pixels are copied.
    loaded.push_back({side, resource->data, resource->data + side * side});
    return &loaded.back();
}

HGDIOBJ QueuedWindowSystem::GetStockObject(int object) {
    return object == BLACK_BRUSH ? &blackBrush : nullptr;
}

HWND QueuedWindowSystem::GetForegroundWindow() {
    return foreground_;
}

void QueuedWindowSystem::OutputDebugStringA(LPCSTR text) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

HRSRC QueuedWindowSystem::FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
    if (isIntegerResource(name) || isIntegerResource(type)) return nullptr;
    for (const BuiltInResource& resource : builtInResources()) {
        if (sameName(resource.name, name) && sameName(resource.type, type)) {
            // The handle is the table entry's own address. LoadResource passes it on unchanged,
            // and LockResource and SizeofResource cast it back.
            return reinterpret_cast<HRSRC>(const_cast<BuiltInResource*>(&resource));
        }
    }
    return nullptr;
}

HGLOBAL QueuedWindowSystem::LoadResource(HMODULE, HRSRC resource) {
    return reinterpret_cast<HGLOBAL>(resource);
}

LPVOID QueuedWindowSystem::LockResource(HGLOBAL data) {
    if (!data) return nullptr;
    return const_cast<unsigned char*>(reinterpret_cast<const BuiltInResource*>(data)->data);
}

DWORD QueuedWindowSystem::SizeofResource(HMODULE, HRSRC resource) {
    return resource ? reinterpret_cast<const BuiltInResource*>(resource)->size : 0;
}

INT_PTR QueuedWindowSystem::DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND parent,
                                            DLGPROC dialogProc, LPARAM initParam) {
    const BuiltInDialog* found = findDialogTemplate(templateName);
    if (!found || !dialogProc) return -1;
    // Held by pointer, so the handle stays valid when a nested dialog makes the vector grow, and
    // also after this dialog has ended.
    dialogs_.push_back(std::make_unique<HWND__>());
    HWND dialog = dialogs_.back().get();
    dialog->className = "#32770";
    dialog->title = parent ? parent->title : "";
    dialog->dialogProcedure = dialogProc;
    // The controls are copied, so SetDlgItemTextA changes this dialog and not the template.
    for (const BuiltInDialogItem& item : found->items)
        dialog->items.push_back({item.id, item.button, item.text});

    // Runs before the first presentation so the procedure can fill in texts. If it already calls
    // EndDialog here, the dialog is never shown.
    dialogProc(dialog, WM_INITDIALOG, 0, initParam);
    // The modal loop: the dialog stays up until its procedure ends it.
    while (!dialog->dialogEnded) {
        const int command = presentDialog(dialog);
        if (command < 0) {
            // No dialog can open here; the text still reaches the viewer.
            for (const DialogItem& item : dialog->items)
                if (!item.button && !item.text.empty())
                    std::fprintf(stderr, "%s\n", utf8FromWindows1252(item.text).c_str());
            std::fflush(stderr);
            dialog->destroyed = true;
            return -1;
        }
        // The procedure decides whether the command ends the dialog; if it doesn't call EndDialog,
        // the dialog is presented again.
        dialogProc(dialog, WM_COMMAND, static_cast<WPARAM>(command), 0);
        dispatchWhileModal();
    }
    // From here on SetDlgItemTextA and EndDialog refuse this handle.
    dialog->destroyed = true;
    return dialog->dialogResult;
}

BOOL QueuedWindowSystem::SetDlgItemTextA(HWND dialog, int itemId, LPCSTR text) {
    if (!dialog || dialog->destroyed || !dialog->dialogProcedure) return FALSE;
    for (DialogItem& item : dialog->items) {
        if (item.id == itemId) {
            item.text = text ? text : "";
            return TRUE;
        }
    }
    return FALSE;
}

// Only records the result; DialogBoxParamA leaves its loop once the dialog procedure has returned
// and the waiting messages are dispatched. Ordinary windows have no dialog procedure and are
// refused.
BOOL QueuedWindowSystem::EndDialog(HWND dialog, INT_PTR result) {
    if (!dialog || dialog->destroyed || !dialog->dialogProcedure) return FALSE;
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
    return TRUE;
}

// Queues no paint message; the result only tells whether the window still exists.
BOOL QueuedWindowSystem::InvalidateRect(HWND window, const RECT*, BOOL) {
    return window && !window->destroyed;
}

void QueuedWindowSystem::dispatchWhileModal() {
    // The program's windows keep receiving their messages; WM_QUIT is left
    // for the program's own loop.
    pollEvents(false);
    while (!queue_.empty() && queue_.front().message != WM_QUIT) {
        // Copied and removed before dispatch, since the procedure may post messages or read the
        // queue itself, and must not meet this one again.
        const MSG msg = queue_.front();
        queue_.pop_front();
        DispatchMessageA(&msg);
    }
}

void QueuedWindowSystem::postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    queue_.push_back(MSG{window, message, wParam, lParam, 0, {0, 0}});
}

// Runs the procedure before returning, ahead of whatever is already queued.
LRESULT QueuedWindowSystem::sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window || window->destroyed || !window->procedure) return 0;
    return window->procedure(window, message, wParam, lParam);
}

#endif
