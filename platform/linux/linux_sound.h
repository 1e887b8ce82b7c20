// The real program's sound on Linux: a playback stream on the sound server
// where a PulseAudio-compatible server answers (its clock tells what is
// heard), SDL's audio otherwise. One line on standard error says which runs.
// DEMO_SOUND_SDL=1 takes SDL's audio on purpose. Device 0 is no device: the
// tune goes on unheard at its pace, timed by the system's clock.
//
// When neither opens, a line on standard error says what was tried, and the
// viewer is told in the dialog the display's failures use.
#pragma once

#include <functional>
#include <string>

#include "platform/linux/sdl_sound.h"
#include "platform/player/chosen_player.h"
#include "platform/player/silent_sound.h"
#include "platform/pulse/pulse_sound.h"

class LinuxSound : public ChosenPlayer {
  public:
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    DWORD channelGetPosition(DWORD handle) override;
    BOOL free() override;
    SoundPlayer* player() override;

    // Runs before every read of the position: a frame begins there.
    std::function<void()> beforePositionRead;

  private:
    enum class Path { none, server, sdl, silent };

    PulseSound server_;
    SdlSound sdl_;
    SilentSound silent_;
    Path path_ = Path::none;
};
