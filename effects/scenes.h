// The scenes of the show, and the start-up work they draw from.
#pragma once

#include <cstdint>

// Computes every map, texture and composed picture and loads the first
// scene's palette. Runs once at start-up.
void precomputeEffects();

void sceneRings(std::uint8_t* viewport);
void scenePictureRays(std::uint8_t* viewport);
void sceneLogoRings(std::uint8_t* viewport);
void sceneSpiralText(std::uint8_t* viewport);
void sceneTunnelPalette(std::uint8_t* viewport);
void sceneTunnelA(std::uint8_t* viewport);
void sceneTunnelB(std::uint8_t* viewport);
void sceneTunnelC(std::uint8_t* viewport);
void sceneSpiralGreetings(std::uint8_t* viewport);
void sceneRotoZoom(std::uint8_t* viewport);
void scenePlasmaTunnel(std::uint8_t* viewport);
void sceneSpiralCredits(std::uint8_t* viewport);
void sceneDissolve(std::uint8_t* viewport);
