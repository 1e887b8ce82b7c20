// The program shell: start-up, the window and the main loop.
#pragma once

#include <cstdint>

#include "app/frame_buffer.h"
#include "platform/api/bass_api.h"
#include "platform/api/win32_api.h"

extern std::uint8_t quitRequested;
extern std::uint32_t appActive;
extern std::uint32_t cursorVisible;
extern std::uint8_t fadeRequested;
extern std::uint8_t fadeActive;
extern HWND mainWindow;
extern HMUSIC musicHandle;
extern Palette blackPalette;

constexpr int kBlackPausePresents = 71;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int cmdShow);
void createMainWindow(HINSTANCE instance, int cmdShow);
LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void reportStartupFailure(const char* text);
bool startWithoutSound();
bool lockFileResource(const char* name, const void** data);
// The last scene: clears the whole frame buffer, presents it at once and ends the program.
void sceneEnd(std::uint8_t* unused);
