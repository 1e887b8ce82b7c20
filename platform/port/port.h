// What a backend family writes to run the show on a new platform.
//
// A family is one folder under platform/ (linux/, web/, offline/, ...) built
// as one library, and one cmake/<family>.cmake that a host's build includes.
// It subclasses the three engines below and fills in their hooks; everything
// else (window classes, the message queue, resources and dialogs, surfaces,
// flips and the palette, decoding the tune, play and slide requests, the
// heard position) is done for it. platform/offline/ is the reference port:
// the smallest complete family, a virtual 60 Hz display and a sound renderer
// that costs no time, and the one the capture tool runs on.
//
// The window system (QueuedWindowSystem, platform/standin/window_system.h):
//   pollEvents(wait)    must: move the platform's input into the queue as
//                       window messages; with wait, block until one arrives
//   openWindow, showWindow, closeWindow, showCursor, beforeBlocking,
//   presentDialog       may: what creating, showing and closing a window, the
//                       cursor and a modal dialog mean here
//
// The display (SoftwareDisplay, platform/standin/display_system.h):
//   scanOut(picture)    must: the viewer sees this flipped picture from now on
//   waitForRefresh()    may: block until the display's next refresh (an own
//                       60 Hz clock: platform/screen/own_clock.h)
//   enterMode, surfacePitch, showPaletteChange, looksAtPictures
//                       may: a mode switch, the row pitch, a palette change
//                       on the picture already shown, skipping the copies
//
// The sound, for a device with an audio thread of its own (SoundPlayer,
// platform/player/sound_player.h):
//   init, start, free   must: open, start and close the output device
//   deviceOpen, lockAudio, unlockAudio, heardFrame
//                       must: whether the device is open, holding off its
//                       audio thread, and which output frame is heard now;
//                       the thread calls renderModule() for every buffer
// (The offline family renders in lock-step with its display instead, so its
// sound is a SoundSystem of its own: platform/offline/offline_sound.h.)
//
// The host then installs one of each (installBackends) and calls WinMain.
// On Windows the real Win32 and DirectDraw 7 answer the show's calls, so a
// Windows family writes only the sound and, for screens with no 8-bit mode,
// a WindowPresenter (platform/api/window_presenter.h).
#pragma once

#include "platform/player/sound_player.h"
#include "platform/standin/display_system.h"
#include "platform/standin/window_system.h"

#ifndef _WIN32

// The show's window, display and sound calls go to these from now on.
inline void installBackends(WindowSystem& windows, DisplaySystem& display, SoundSystem& sound) {
    installWindowSystem(&windows);
    installDisplaySystem(&display);
    installSoundSystem(&sound);
}

#endif
