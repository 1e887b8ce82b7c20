/*
 * Answers for the screen and the debug output by noting requests in lists a test can read, and
 * lets a test hide or add named resources before QueuedWindowSystem looks.
 */
#include "platform/fake_window.h"

#include <algorithm>
#include <cctype>

void FakeWindowSystem::OutputDebugStringA(LPCSTR text) { debugOutput.emplace_back(text ? text : ""); }

HRSRC FakeWindowSystem::FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    // Values below 0x10000 are integer ids, not strings, and must not be read.
    if (name && reinterpret_cast<std::uintptr_t>(name) >= 0x10000) {
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Checked first, so a name in both lists counts as missing.
        if (missingResources.count(lower)) return nullptr;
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

void FakeWindowSystem::showCursor(bool shown) { cursorCalls.push_back(shown); }
