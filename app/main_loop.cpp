/*
 * Starts the show and runs it to its end. WinMain opens the sound, the window and the display in
 * turn, shows a stretch of black, starts the tune and enters the main loop. The loop handles
 * waiting window messages first and otherwise runs one frame while the program is active. The
 * tune's position picks the scene for each frame. The window procedure and the last scene stop
 * nothing themselves: they set flags that the loop reads.
 */
#include <cstring>
#include <new>

#include "app/program.h"
#include "app/scene_contract.h"
#include "app/timeline.h"
#include "display/display_device.h"
#include "display/error_reporter.h"
#include "effects/scenes.h"

std::uint8_t* frameBuffer = nullptr;

std::uint8_t quitRequested = 0;
// Starts at 0, so no frame runs until WM_ACTIVATEAPP has reported the program active.
std::uint32_t appActive = 0;
std::uint32_t cursorVisible = 0;
std::uint8_t fadeRequested = 0;
std::uint8_t fadeActive = 0;
HWND mainWindow = nullptr;
HMUSIC musicHandle = 0;
Palette blackPalette = {};

namespace {

constexpr char kWindowClassName[] = "quimbo demo";
constexpr char kWindowTitle[] = "TAVRIN TEST PROGRAM";
constexpr DWORD kMusicFlags = BASS_MUSIC_RAMP | BASS_MUSIC_LOOP;  // 5
constexpr int kFadeVolume = 0;                                    // to silence
constexpr int kFadeLength = 40;  // fifths of a second: 8 s, longer than the last 63 rows
constexpr int kFadeCurve = 1;    // even to the ear

void runFrame() {
    // Shows what the handler drew in the frame before; a palette staged with that picture follows
    // at once.
    displayDevice.present(frameBuffer, 0, kScreenHeight);
    if (palettePending) {
        displayDevice.setPalette(stagedPalette->data());
        palettePending = 0;
    }
    // Must come before the handler is looked up: at order 1, row 0 it moves sceneIndex from 0 to
    // 1, and the new scene already draws in this frame. A beat raised here also reaches the
    // handler at once.
    syncTimeline(musicHandle);
    stepCount = 1;
    if (SceneHandler handler = SceneTable[sceneIndex].handler)
        handler(frameBuffer + kViewportOffset);
    // Whether the slide has finished is first asked in the frame after it started.
    if (fadeActive && BASS_IsSliding() == 0) sceneEnd(frameBuffer);
    // fadeRequested stays set after the cue, so fadeActive is what keeps the slide from being
    // started afresh each frame.
    if (fadeRequested && !fadeActive) {
        BASS_SlideVolume(kFadeVolume, kFadeLength, kFadeCurve);
        fadeActive = 1;
    }
}

int runMainLoop() {
    for (;;) {
        if (quitRequested) {
            BASS_Free();
            displayDevice.shutdown();
            return 0;
        }
        MSG message;
        // Only looks; GetMessageA below takes the message off the queue. One message is handled
        // per pass, so quitRequested is checked again before the next one or a frame.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            // GetMessageA returns 0 for WM_QUIT, which WM_DESTROY posts with exit code 0.
            if (!GetMessageA(&message, nullptr, 0, 0)) return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (appActive) {
            runFrame();
        } else {
            // Sleeps until a message arrives, so an inactive program does not spin.
            WaitMessage();
        }
    }
}

}  // namespace

// Called from the scene table with the viewport and from runFrame with the whole buffer. The
// argument is ignored because clearing 76800 bytes from the viewport's start would run 6400 past
// the end.
void sceneEnd(std::uint8_t*) {
    std::memset(frameBuffer, 0, kFrameBufferSize);
    displayDevice.present(frameBuffer, 0, kScreenHeight);
    quitRequested = 1;
}

// The viewer is told in the same dialog a display failure uses: started from a
// menu, the program would otherwise end with nothing to be seen.
void reportStartupFailure(const char* text) {
    OutputDebugStringA(text);
    ErrorReporter::showMessage(text);
    BASS_Free();
}

// No sound device: the viewer may watch without sound (the library's device 0:
// the show keeps the tune's pace by the system's clock) or end as before.
bool startWithoutSound() {
    const char* text = "Can't initialize device";
    OutputDebugStringA(text);
    if (ErrorReporter::offerShowWithoutSound(text) && BASS_Init(0, 44100, 0, GetForegroundWindow()))
        return true;
    // Reached when the viewer declines and also when device 0 fails to open.
    BASS_Free();
    return false;
}

// On false, *data is left untouched. The bytes belong to the program's own image, so the caller
// does not free them.
bool lockFileResource(const char* name, const void** data) {
    HRSRC resource = FindResourceA(nullptr, name, "file");
    if (!resource) return false;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    *data = LockResource(loaded);
    return true;
}

void createMainWindow(HINSTANCE instance, int cmdShow) {
    WNDCLASSEXA windowClass;
    std::memset(&windowClass, 0, sizeof(windowClass));
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = mainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "icon");
    windowClass.hIconSm = LoadIconA(instance, "icon");
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassExA(&windowClass);

    // WM_CREATE reaches mainWindowProc before this call returns, while mainWindow is still null.
    mainWindow = CreateWindowExA(WS_EX_LEFT, kWindowClassName, kWindowTitle, WS_POPUP, 0, 0,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    ShowWindow(mainWindow, cmdShow);
    UpdateWindow(mainWindow);
}

LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_ACTIVATEAPP:
            appActive = static_cast<std::uint32_t>(wParam);
            cursorVisible = wParam == 0 ? 1 : 0;
            break;
        case WM_SETCURSOR:
            SetCursor(cursorVisible ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
            // A nonzero answer ends the handling; DefWindowProcA could otherwise put the class's
            // arrow back.
            return 1;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                quitRequested = 1;
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, char*, int cmdShow) {
    if (!BASS_Init(-1, 44100, 0, GetForegroundWindow()) && !startWithoutSound()) return 0;

    // Reset before the window exists, so an Escape pressed from then on is kept for the loop.
    quitRequested = 0;
    cueIndex = 0;
    sceneIndex = 0;
    sceneInitialised = 0;
    palettePending = 0;

    createMainWindow(instance, cmdShow);

    // The order is fixed: init lists the modes, selectMode picks from that list, and setMode
    // switches to the pick.
    if (!displayDevice.init(mainWindow, instance)) return 0;
    if (!displayDevice.selectMode(kScreenWidth, kScreenHeight, 8)) return 0;
    if (!displayDevice.setMode()) return 0;

    precomputeEffects();
    SetCursor(nullptr);

    frameBuffer = new (std::nothrow) std::uint8_t[kFrameBufferSize];
    // No frame buffer: end as quietly as a display that could not be set up.
    if (!frameBuffer) return 0;
    std::memset(frameBuffer, 0, kFrameBufferSize);
    blackPalette.fill(0);

    displayDevice.present(frameBuffer, 0, kScreenHeight);
    displayDevice.setPalette(blackPalette.data());
    // Counts from 1 because the present above was the first: 71 in all.
    for (int i = 1; i < kBlackPausePresents; ++i)
        displayDevice.present(frameBuffer, 0, kScreenHeight);

    const void* tune = nullptr;
    if (!lockFileResource("tune.s3m", &tune)) {
        // The tune is always built in; without it there is nothing to play.
        reportStartupFailure("Can't play the file");
        return 0;
    }
    musicHandle = BASS_MusicLoad(TRUE, tune, 0, 0, kMusicFlags);
    if (!musicHandle) {
        reportStartupFailure("Can't play the file");
        return 0;
    }
    BASS_Start();
    // Started last, after the slow set-up, because scenes and cues fire only when a frame meets
    // their exact order and row.
    BASS_MusicPlay(musicHandle);

    return runMainLoop();
}
