// Scenes still to come draw nothing; each moves to its own file when built.
#include "effects/scenes.h"
#include "effects/word_writer.h"

void sceneTunnelPalette(std::uint8_t*) {}
void sceneTunnelA(std::uint8_t*) {}
void sceneTunnelB(std::uint8_t*) {}
void sceneTunnelC(std::uint8_t*) {}
void sceneRotoZoom(std::uint8_t*) {}
void scenePlasmaTunnel(std::uint8_t*) {}

std::uint8_t* textTarget = nullptr;
void writeNextWord() {}
