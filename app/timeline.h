// The show's timeline: which scene runs and which cue fires at which
// position of the tune.
#pragma once

#include <cstdint>

#include "app/scene_contract.h"
#include "platform/api/bass_api.h"

struct SceneEntry {
    std::uint32_t order;
    std::uint32_t row;
    SceneHandler handler;
};

using CueAction = void (*)();

struct CueEntry {
    std::uint32_t order;
    std::uint32_t row;
    CueAction action;
};

constexpr std::uint32_t kSceneCount = 18;
constexpr std::uint32_t kCueCount = 83;

extern const SceneEntry SceneTable[kSceneCount];
extern const CueEntry CueTable[kCueCount];

extern std::uint32_t sceneIndex;
extern std::uint32_t cueIndex;
extern std::uint8_t cueLatched;

// Follows the tune's position: steps the scene and fires cues whose exact
// positions are reached. Called once per frame.
void syncTimeline(HMUSIC music);

void cueBeat();
void cueFadeOut();
