#include "app/timeline.h"

#include "app/program.h"
#include "effects/scenes.h"

std::uint32_t sceneIndex = 0;
std::uint32_t cueIndex = 0;
std::uint8_t cueLatched = 0;

const SceneEntry SceneTable[kSceneCount] = {
    {0, 0, sceneRings},          {1, 0, scenePictureRays},     {2, 0, sceneLogoRings},
    {3, 0, sceneSpiralText},     {4, 63, sceneTunnelPalette},  {5, 0, sceneTunnelA},
    {7, 0, sceneTunnelB},        {8, 0, sceneTunnelC},         {9, 0, sceneSpiralGreetings},
    {10, 62, sceneBlank},        {10, 63, sceneTunnelPalette}, {11, 0, sceneRotoZoom},
    {12, 62, sceneBlank},        {12, 63, sceneTunnelPalette}, {13, 0, scenePlasmaTunnel},
    {15, 0, sceneSpiralCredits}, {17, 16, sceneDissolve},      {17, 63, sceneEnd},
};

// The text parts beat on rows 0, 3, 9 and 12 of every 16; the credits on rows 0 and 3.
#define TEXT_BEATS(order)                                                                       \
    {order, 0, cueBeat}, {order, 3, cueBeat}, {order, 9, cueBeat}, {order, 12, cueBeat},        \
        {order, 16, cueBeat}, {order, 19, cueBeat}, {order, 25, cueBeat}, {order, 28, cueBeat}, \
        {order, 32, cueBeat}, {order, 35, cueBeat}, {order, 41, cueBeat}, {order, 44, cueBeat}, \
        {order, 48, cueBeat}, {order, 51, cueBeat}, {order, 57, cueBeat}, {                     \
        order, 60, cueBeat                                                                      \
    }
#define CREDIT_BEATS(order)                                                               \
    {order, 0, cueBeat}, {order, 3, cueBeat}, {order, 16, cueBeat}, {order, 19, cueBeat}, \
        {order, 32, cueBeat}, {order, 35, cueBeat}, {order, 48, cueBeat}, {               \
        order, 51, cueBeat                                                                \
    }

const CueEntry CueTable[kCueCount] = {
    {0, 0, nullptr},  // the start entry: current before any cue fires, never fires itself
    TEXT_BEATS(3),    TEXT_BEATS(4),       TEXT_BEATS(9),    TEXT_BEATS(10), CREDIT_BEATS(15),
    CREDIT_BEATS(16), {17, 0, cueFadeOut}, {80, 1, nullptr},  // the end entry: a position the tune
                                                              // never reaches
};

#undef TEXT_BEATS
#undef CREDIT_BEATS

void cueBeat() {
    beatFlag = 1;
}

void cueFadeOut() {
    fadeRequested = 1;
}

void syncTimeline(HMUSIC music) {
    const DWORD position = BASS_ChannelGetPosition(music);
    const std::uint32_t order = position & 0xFFFF;
    const std::uint32_t row = position >> 16;

    if (sceneIndex + 1 < kSceneCount) {
        const SceneEntry& next = SceneTable[sceneIndex + 1];
        if (next.order == order && next.row == row) {
            ++sceneIndex;
            sceneInitialised = 0;
        }
    }

    // Re-arming looks at the cue as it was when the call began, so a cue on
    // the row right after it can fire in this same call.
    const CueEntry& current = CueTable[cueIndex];
    if (current.order == order && current.row + 1 == row) cueLatched = 0;

    if (!cueLatched && cueIndex + 1 < kCueCount) {
        const CueEntry& next = CueTable[cueIndex + 1];
        if (next.order == order && next.row == row) {
            ++cueIndex;
            if (next.action) next.action();
            cueLatched = 1;
        }
    }
}
