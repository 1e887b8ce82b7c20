// The sound library on Windows: WASAPI's shared mode where the audio engine
// takes the stream (its clock tells what is heard), waveOut otherwise
// (Windows XP, a device that refuses shared mode). One debugger line says
// which runs and why. DEMO_SOUND_WAVEOUT=1 takes waveOut on purpose.
#pragma once

#include <string>

#include "platform/player/chosen_player.h"
#include "platform/windows/wasapi_sound.h"
#include "platform/windows/waveout_sound.h"

class WindowsSound : public ChosenPlayer {
  public:
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    BOOL free() override;
    SoundPlayer* player() override;
    // The line said about the way the sound goes (empty before init).
    const std::string& line() const { return line_; }

  protected:
    WasapiSound wasapi_;
    WaveOutSound waveOut_;

  private:
    enum class Path { none, wasapi, waveOut };
    Path path_ = Path::none;
    std::string line_;
};
