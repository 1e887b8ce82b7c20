/*
 * Routes the program's audio through the probe's observedCallback and runs WinMain on the calling
 * thread while a second thread keeps the time limit. The linker turns calls to SDL_OpenAudioDevice
 * into __wrap_SDL_OpenAudioDevice, which reaches SDL's own function under the __real_ name.
 */
#include "tests/live/probe_support.h"

#include <atomic>
#include <thread>

#include "app/program.h"
#include "platform/standin/window_system.h"

SDL_AudioCallback programCallback = nullptr;

extern "C" {
SDL_AudioDeviceID __real_SDL_OpenAudioDevice(const char* device, int iscapture,
                                             const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                             int allowed_changes);
SDL_AudioDeviceID __wrap_SDL_OpenAudioDevice(const char* device, int iscapture,
                                             const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                             int allowed_changes) {
    // The caller's spec is const, so a copy is changed; its userdata stays, and observedCallback
    // receives what the program's callback expects.
    SDL_AudioSpec observed = *desired;
    programCallback = desired->callback;
    observed.callback = observedCallback;
    return __real_SDL_OpenAudioDevice(device, iscapture, &observed, obtained, allowed_changes);
}
}

int runShowWithin(std::chrono::steady_clock::duration limit) {
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const Clock::time_point until = Clock::now() + limit;
        // Sleeping in 50 ms steps lets the join below return soon after the show ends instead of
        // after the whole limit.
        while (!done && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            // This only queues a request: WinMain still has to handle it and return by itself.
            SDL_PushEvent(&quit);
        }
    });
    const int exitCode = WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
    // Must come before the join, which would otherwise wait out the limit.
    done = true;
    watchdog.join();
    return exitCode;
}
