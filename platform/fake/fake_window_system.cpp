/*
 * Puts a test in the place of the screen and the user. Most overrides record their arguments and
 * then let QueuedWindowSystem do the work, so messages and dialogs still run through the real
 * queue logic. The test steers the rest: whenIdle feeds a quiet queue, and dialogCommands supplies
 * the button pressed each time a dialog is presented.
 */
#include "platform/fake/fake_window_system.h"

#include <algorithm>
#include <cctype>

void FakeWindowSystem::OutputDebugStringA(LPCSTR text) {
    debugOutput.emplace_back(text ? text : "");
}

HRSRC FakeWindowSystem::FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    // Values below 0x10000 are integer resource ids, not pointers, and must not be read as text.
    if (name && reinterpret_cast<std::uintptr_t>(name) >= 0x10000) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (missingResources.count(lower)) return nullptr;
        // The handle is the element's address, so growing extraResources later can invalidate it.
        // Names there must be lower case to match.
        for (BuiltInResource& extra : extraResources)
            if (lower == extra.name && type && std::string(type) == extra.type)
                return reinterpret_cast<HRSRC>(&extra);
    }
    return QueuedWindowSystem::FindResourceA(module, name, type);
}

void FakeWindowSystem::pollEvents(bool wait) {
    if (!wait) return;
    ++waits;
    if (whenIdle)
        whenIdle();
    else
        PostQuitMessage(99);
}

void FakeWindowSystem::showWindow(HWND window) {
    if (activateOnShow) sendMessage(window, WM_ACTIVATEAPP, 1, 0);
}

void FakeWindowSystem::showCursor(bool shown) {
    cursorCalls.push_back(shown);
}

INT_PTR FakeWindowSystem::DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent,
                                          DLGPROC dialogProc, LPARAM initParam) {
    const bool named = templateName && reinterpret_cast<std::uintptr_t>(templateName) >= 0x10000;
    // An index, not a reference: a dialog opened from within this one appends to dialogCalls and
    // may move its entries.
    const std::size_t index = dialogCalls.size();
    dialogCalls.push_back({instance, named ? templateName : "", parent, dialogProc, initParam, 0});
    const INT_PTR result =
        QueuedWindowSystem::DialogBoxParamA(instance, templateName, parent, dialogProc, initParam);
    dialogCalls[index].result = result;
    return result;
}

BOOL FakeWindowSystem::SetDlgItemTextA(HWND dialog, int itemId, LPCSTR text) {
    itemTextCalls.push_back({dialog, itemId, text ? text : ""});
    return QueuedWindowSystem::SetDlgItemTextA(dialog, itemId, text);
}

BOOL FakeWindowSystem::EndDialog(HWND dialog, INT_PTR result) {
    endDialogCalls.push_back({dialog, result});
    return QueuedWindowSystem::EndDialog(dialog, result);
}

BOOL FakeWindowSystem::InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    invalidateCalls.push_back({window, rect, erase});
    return QueuedWindowSystem::InvalidateRect(window, rect, erase);
}

int FakeWindowSystem::presentDialog(HWND dialog) {
    // An unanswered dialog is not recorded in dialogsShown.
    if (dialogCommands.empty()) return -1;
    ShownDialog shown{dialog->title, "", {}};
    for (const DialogItem& item : dialog->items) {
        if (item.button)
            shown.buttons.push_back(item.id);
        else if (!item.text.empty())
            shown.text += (shown.text.empty() ? "" : "\n\n") + item.text;
    }
    dialogsShown.push_back(shown);
    const int command = dialogCommands.front();
    dialogCommands.pop_front();
    return command;
}
