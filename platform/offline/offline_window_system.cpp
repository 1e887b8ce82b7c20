#include "platform/offline/offline_window_system.h"

void OfflineWindowSystem::OutputDebugStringA(LPCSTR text) {
    debugOutput_.emplace_back(text ? text : "");
}

void OfflineWindowSystem::pollEvents(bool wait) {
    if (!wait) return;
    // Nothing can arrive: rather than block for ever, end the run.
    waitedForInput_ = true;
    PostQuitMessage(1);
}

void OfflineWindowSystem::showWindow(HWND window) {
    sendMessage(window, WM_ACTIVATEAPP, 1, 0);
}
