// Scenes still to come draw nothing; each moves to its own file when built.
#include "effects/scenes.h"
#include "effects/word_writer.h"

void sceneRings(std::uint8_t*) {}
void scenePictureRays(std::uint8_t*) {}
void sceneLogoRings(std::uint8_t*) {}
void sceneSpiralText(std::uint8_t*) {}
void sceneTunnelPalette(std::uint8_t*) {}
void sceneTunnelA(std::uint8_t*) {}
void sceneTunnelB(std::uint8_t*) {}
void sceneTunnelC(std::uint8_t*) {}
void sceneSpiralGreetings(std::uint8_t*) {}
void sceneRotoZoom(std::uint8_t*) {}
void scenePlasmaTunnel(std::uint8_t*) {}
void sceneSpiralCredits(std::uint8_t*) {}
void sceneDissolve(std::uint8_t*) {}

std::uint8_t* textTarget = nullptr;
void writeNextWord() {}
