// The instruments of the show's tune, synthesized in code: drums, bass, lead,
// pad and bell as 8-bit samples.
#pragma once

#include "tools/assets/s3m_writer.h"

// The MIDI note each pitched sample sounds at when played at its middle-C rate.
constexpr int kBassMiddleC = 36;
constexpr int kLeadMiddleC = 72;
constexpr int kPadMiddleC = 48;
constexpr int kBellMiddleC = 72;

// Where the pad's loop starts, after its slow rise.
constexpr int kPadLoopStart = 2560;

S3mSample makeKick();
S3mSample makeSnare();
S3mSample makeClosedHat();
S3mSample makeOpenHat();
S3mSample makeCrash();
S3mSample makeBass();
S3mSample makeLead();
S3mSample makePad();
S3mSample makeBell();
