// The show's tune: 18 orders of 64 rows at speed 6 and tempo 133, composed in
// code and written as an S3M module.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assets/s3m_writer.h"

namespace tune {

enum Channel {
    kKickChannel,
    kSnareChannel,
    kHatChannel,
    kCrashChannel,
    kBassChannel,
    kLeadChannel,
    kEchoChannel,
    kPadChannel,  // three voices
    kBellChannel = kPadChannel + 3,
    kChannelCount
};

// Numbered as the module's samples are.
enum Instrument { kKick = 1, kSnare, kClosedHat, kOpenHat, kCrash, kBass, kLead, kPad, kBell };

// The note byte that sounds MIDI note `midi` on an instrument; a drum struck at
// MIDI note 60 sounds as it was made.
std::uint8_t noteByte(int instrument, int midi);

}  // namespace tune

// The module makeTune writes.
S3mModule composeTune();

std::vector<std::uint8_t> makeTune();
