/*
 * Checks the tunnel scenes, their palette and the plasma texture against plain reference code and
 * known values. Each tunnel renderer looks up a texel for every cell of a 160 by 100 map, with row
 * and column shifted by tunnelU and tunnelV, and writes it as a 2 by 2 block to TunnelBackBuffer.
 * The scenes that draw show the buffer first, then render and move the offsets by the steps due,
 * so a frame appears one call late. For the plasma tunnel the texture has to be built before the
 * render. The offsets, phase and buffer carry over from one scene to the next.
 */
#include "effects/tunnel_scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/scene_contract.h"
#include "effects/generated_maps.h"
#include "effects/plasma.h"
#include "effects/scenes.h"

namespace {

constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;

int component(int entry, int colour) {
    return TunnelPalette[3 * entry + colour];
}

// The tunnels read the start-up maps and textures; state persists across tests, so each test
// sets the offsets and phase it depends on.
class TunnelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        generateTunnelMaps(TunnelRingsMap, TunnelRaysMap, TunnelSpiralMap);
        generateCircleTexture();
        generateSaddleTexture();
    }
    void SetUp() override {
        tunnelU = 0;
        tunnelV = 0;
        plasmaPhase = 0;
        plasmaSpeed = 1;
        stepCount = 1;
    }
    std::vector<std::uint8_t> viewport = std::vector<std::uint8_t>(kViewportSize, 0xAA);
};

std::vector<std::uint8_t> backBuffer() {
    return {TunnelBackBuffer, TunnelBackBuffer + kViewportSize};
}

// The tunnel look-up written out plainly, cell by cell, with each offset's sign.
std::vector<std::uint8_t> referenceTunnel(const std::uint8_t* texture,
                                          const std::uint8_t* columnMap, int rowSign,
                                          int columnSign) {
    std::vector<std::uint8_t> frame(kViewportSize);
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 160; ++i) {
            const int n = j * 160 + i;
            // Masking with 255 wraps in both directions: with a ring value of 1 and a tunnelU of
            // 37 subtracted, -36 becomes row 220. The offsets are read from the globals, so they
            // must still hold the values the frame was rendered with.
            const int row = (TunnelRingsMap[n] + rowSign * tunnelU) & 255;
            const int column = (columnMap[n] + columnSign * tunnelV) & 255;
            const std::uint8_t texel = texture[row * 256 + column];
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) frame[(2 * j + dy) * 320 + 2 * i + dx] = texel;
        }
    return frame;
}

}  // namespace

TEST(TunnelPalette, HoldsTheTellingEntries) {
    struct Entry {
        int entry, red, green, blue;
    };
    for (const Entry e : {Entry{0, 0, 0, 0}, Entry{48, 2, 32, 29}, Entry{112, 6, 12, 13},
                          Entry{160, 11, 22, 31}, Entry{251, 0, 0, 0}, Entry{255, 0, 0, 0}}) {
        EXPECT_EQ(component(e.entry, kRed), e.red) << "entry " << e.entry;
        EXPECT_EQ(component(e.entry, kGreen), e.green) << "entry " << e.entry;
        EXPECT_EQ(component(e.entry, kBlue), e.blue) << "entry " << e.entry;
    }
}

TEST(TunnelPalette, PlateausStartAndEndWhereListed) {
    struct Plateau {
        int colour, first, last, value;
    };
    for (const Plateau p :
         {Plateau{kRed, 0, 21, 0}, Plateau{kRed, 159, 161, 11}, Plateau{kRed, 245, 255, 0},
          Plateau{kGreen, 0, 1, 0}, Plateau{kGreen, 48, 48, 32}, Plateau{kGreen, 109, 114, 12},
          Plateau{kGreen, 159, 160, 22}, Plateau{kGreen, 250, 255, 0}, Plateau{kBlue, 0, 2, 0},
          Plateau{kBlue, 48, 49, 29}, Plateau{kBlue, 109, 113, 13}, Plateau{kBlue, 160, 160, 31},
          Plateau{kBlue, 251, 255, 0}}) {
        for (int entry = p.first; entry <= p.last; ++entry)
            EXPECT_EQ(component(entry, p.colour), p.value)
                << "colour " << p.colour << " entry " << entry;
        // The entries on either side must differ, which pins the plateau's exact length. Plateaus
        // that reach entry 0 or 255 have no neighbour on that side to read.
        if (p.first > 0) {
            EXPECT_NE(component(p.first - 1, p.colour), p.value) << "colour " << p.colour;
        }
        if (p.last < 255) {
            EXPECT_NE(component(p.last + 1, p.colour), p.value) << "colour " << p.colour;
        }
    }
}

TEST(TunnelPalette, RampsRunOneWayBetweenTurningPoints) {
    struct Ramp {
        int colour, first, last, direction;
    };
    for (const Ramp r :
         {Ramp{kRed, 21, 159, 1}, Ramp{kRed, 161, 245, -1}, Ramp{kGreen, 1, 48, 1},
          Ramp{kGreen, 48, 109, -1}, Ramp{kGreen, 114, 159, 1}, Ramp{kGreen, 160, 250, -1},
          Ramp{kBlue, 2, 48, 1}, Ramp{kBlue, 49, 109, -1}, Ramp{kBlue, 113, 160, 1},
          Ramp{kBlue, 160, 251, -1}}) {
        for (int entry = r.first; entry < r.last; ++entry) {
            const int change = component(entry + 1, r.colour) - component(entry, r.colour);
            // Flat steps are allowed: red climbs from 0 to 11 over the 138 steps from entry 21 to
            // 159, so it mostly stands still. Multiplying by the direction lets one comparison
            // serve rises and falls.
            EXPECT_GE(change * r.direction, 0) << "colour " << r.colour << " entry " << entry;
        }
    }
}

TEST(TunnelPalette, NoComponentStepsByMoreThanOne) {
    for (int entry = 0; entry < 255; ++entry)
        for (int colour = 0; colour < 3; ++colour)
            EXPECT_LE(std::abs(component(entry + 1, colour) - component(entry, colour)), 1)
                << "colour " << colour << " entry " << entry;
}

TEST(ByteSineTable, IsOffsetByOneStep) {
    // Entry i is the sine at (i + 1)/256 of a turn about a middle of 128, so the peak falls at 63,
    // the trough at 191, and entry 0 is already 3 above the middle.
    EXPECT_EQ(ByteSineTable[0], 131);
    EXPECT_EQ(ByteSineTable[63], 255);
    EXPECT_EQ(ByteSineTable[127], 128);
    EXPECT_EQ(ByteSineTable[191], 1);
    EXPECT_EQ(ByteSineTable[255], 128);
}

TEST(PlasmaTexture, HoldsTheValuesOfPhaseZero) {
    plasmaPhase = 0;
    // The texture is built from the phase as it stands and the step is added afterwards, so this
    // is phase 0 although one step is given.
    buildPlasmaTexture(1);
    EXPECT_EQ(PlasmaTexture[0], 116);
    // At r = 0 and c = 0 both halves of the formula are ByteSineTable[ByteSineTable[0]], which is
    // entry 131, and the mean of two equal values is that value.
    EXPECT_EQ(PlasmaTexture[0], ByteSineTable[131]);
    EXPECT_EQ(PlasmaTexture[127 * 256 + 127], 128);
    EXPECT_EQ(PlasmaTexture[128 * 256 + 128], 128);
}

TEST(PlasmaTexture, IsTheMirroredTileFormulaForEveryPhase) {
    const auto& b = ByteSineTable;
    for (int phase : {0, 1, 77, 200, 255}) {
        plasmaPhase = static_cast<std::uint8_t>(phase);
        buildPlasmaTexture(0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // Folding 0..255 onto 0..127 mirrors the tile, and halving uses each value twice,
                // so r and c run from 0 to 63. Row 1, column 200 gives r = 0 and c = 27.
                const int r = std::min(y, 255 - y) / 2;
                const int c = std::min(x, 255 - x) / 2;
                const int tile =
                    (b[(b[(phase + r) & 255] + c) & 255] + b[(b[phase] + r) & 255]) / 2;
                ASSERT_EQ(PlasmaTexture[y * 256 + x], tile)
                    << "phase " << phase << " at " << x << "," << y;
            }
    }
}

TEST(PlasmaTexture, IsSymmetricAndBlockyAtAnyPhase) {
    for (int phase : {0, 33, 128, 254}) {
        plasmaPhase = static_cast<std::uint8_t>(phase);
        buildPlasmaTexture(0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                ASSERT_EQ(PlasmaTexture[y * 256 + x], PlasmaTexture[(255 - y) * 256 + x]);
                ASSERT_EQ(PlasmaTexture[y * 256 + x], PlasmaTexture[y * 256 + 255 - x]);
            }
        for (int y = 0; y < 128; y += 2)
            for (int x = 0; x < 128; x += 2) {
                const std::uint8_t tile = PlasmaTexture[y * 256 + x];
                ASSERT_EQ(PlasmaTexture[y * 256 + x + 1], tile);
                ASSERT_EQ(PlasmaTexture[(y + 1) * 256 + x], tile);
                ASSERT_EQ(PlasmaTexture[(y + 1) * 256 + x + 1], tile);
            }
    }
}

TEST(PlasmaTexture, PhaseAdvancesByTheStepsGivenAndWraps) {
    plasmaPhase = 250;
    buildPlasmaTexture(3);
    EXPECT_EQ(plasmaPhase, 253);
    buildPlasmaTexture(5);
    EXPECT_EQ(plasmaPhase, 2);
    buildPlasmaTexture(0);
    EXPECT_EQ(plasmaPhase, 2);
}

TEST_F(TunnelTest, RenderersGiveTheFirstCellItsTexel) {
    plasmaPhase = 0;
    buildPlasmaTexture(1);
    ASSERT_EQ(TunnelRingsMap[0], 1);
    ASSERT_EQ(TunnelRaysMap[0], 200);
    ASSERT_EQ(TunnelSpiralMap[0], 201);
    struct Case {
        const char* name;
        void (*render)();
        std::uint8_t texel;
    };
    // With both offsets 0 the first cell reads row 1 of its texture, at column 200 through the
    // rays map (A and plasma) and 201 through the spiral map (B and C). B and C agree here because
    // their signs make no difference to a zero offset.
    for (const Case c : {Case{"A", renderTunnelA, 169}, Case{"B", renderTunnelB, 158},
                         Case{"C", renderTunnelC, 158}, Case{"plasma", renderPlasmaTunnel, 78}}) {
        std::memset(TunnelBackBuffer, 0xAA, kViewportSize);
        c.render();
        for (int offset : {0, 1, 320, 321}) EXPECT_EQ(TunnelBackBuffer[offset], c.texel) << c.name;
    }
}

TEST_F(TunnelTest, RenderersLookUpWithTheirTextureMapAndSigns) {
    plasmaPhase = 90;
    buildPlasmaTexture(1);
    struct Case {
        const char* name;
        void (*render)();
        const std::uint8_t* texture;
        const std::uint8_t* columnMap;
        int rowSign, columnSign;
    };
    for (const auto& offsets : {std::array<int, 2>{0, 0}, {37, 201}, {255, 1}}) {
        tunnelU = static_cast<std::uint8_t>(offsets[0]);
        tunnelV = static_cast<std::uint8_t>(offsets[1]);
        for (const Case c :
             {Case{"A", renderTunnelA, SaddleTexture, TunnelRaysMap, 1, 1},
              Case{"B", renderTunnelB, CircleTexture, TunnelSpiralMap, -1, 1},
              Case{"C", renderTunnelC, CircleTexture, TunnelSpiralMap, -1, -1},
              Case{"plasma", renderPlasmaTunnel, PlasmaTexture, TunnelRaysMap, 1, 1}}) {
            std::memset(TunnelBackBuffer, 0xAA, kViewportSize);
            c.render();
            EXPECT_EQ(backBuffer(),
                      referenceTunnel(c.texture, c.columnMap, c.rowSign, c.columnSign))
                << c.name << " at offsets " << offsets[0] << "," << offsets[1];
        }
    }
}

TEST_F(TunnelTest, TunnelScenesScrollOneStepPerFrame) {
    for (int frame = 0; frame < 128; ++frame) {
        stepCount = 1;
        sceneTunnelA(viewport.data());
        ASSERT_EQ(stepCount, 0u);
    }
    // 128 steps of -2 make -256, a full turn back to 0, and 128 steps of -1 leave -128, which is
    // 128 in a byte.
    EXPECT_EQ(tunnelU, 0);
    EXPECT_EQ(tunnelV, 128);
}

TEST_F(TunnelTest, EachSceneTakesAllStepsDueAndRunsOnFromTheOffsetsLeft) {
    struct Case {
        const char* name;
        SceneHandler scene;
        int uPerStep, vPerStep;
    };
    for (const Case c :
         {Case{"A", sceneTunnelA, -2, -1}, Case{"B", sceneTunnelB, -2, -1},
          Case{"C", sceneTunnelC, -2, -1}, Case{"plasma", scenePlasmaTunnel, 1, -1}}) {
        // Starting away from 0 shows that no scene resets the offsets. Three steps take tunnelU
        // from 1 to -5 in A, stored as 251, and from 1 to 4 in plasma.
        tunnelU = 1;
        tunnelV = 250;
        stepCount = 3;
        c.scene(viewport.data());
        EXPECT_EQ(tunnelU, (1 + 3 * c.uPerStep) & 255) << c.name;
        EXPECT_EQ(tunnelV, (250 + 3 * c.vPerStep) & 255) << c.name;
        EXPECT_EQ(stepCount, 0u) << c.name;
    }
}

TEST_F(TunnelTest, FirstTunnelFrameIsBlack) {
    // The scene copies the back buffer out before rendering into it, so any frame an earlier test
    // left there has to be cleared first.
    std::memset(TunnelBackBuffer, 0, kViewportSize);
    sceneTunnelA(viewport.data());
    EXPECT_TRUE(
        std::all_of(viewport.begin(), viewport.end(), [](std::uint8_t p) { return p == 0; }));
    EXPECT_NE(backBuffer(), viewport);
}

TEST_F(TunnelTest, EachSceneOpensOnTheLastFrameOfTheOneBefore) {
    const SceneHandler order[] = {sceneTunnelA, sceneTunnelB, sceneTunnelC, scenePlasmaTunnel};
    for (int s = 0; s + 1 < 4; ++s) {
        for (int frame = 0; frame < 5; ++frame) {
            stepCount = 1;
            order[s](viewport.data());
        }
        const std::vector<std::uint8_t> lastRendered = backBuffer();
        // The viewport lags one frame behind the buffer, so the picture the next scene opens on
        // has not been shown yet. Both checks below depend on that lag.
        std::vector<std::uint8_t> previousShown = viewport;
        stepCount = 1;
        order[s + 1](viewport.data());
        EXPECT_EQ(viewport, lastRendered) << "scene " << s + 1;
        EXPECT_NE(viewport, previousShown) << "scene " << s + 1;
    }
}

TEST_F(TunnelTest, PlasmaPhaseFollowsThePreviousFramesSteps) {
    plasmaPhase = 0;
    plasmaSpeed = 1;
    scenePlasmaTunnel(viewport.data());
    EXPECT_EQ(plasmaPhase, 1);
    EXPECT_EQ(plasmaSpeed, 1u);
    EXPECT_EQ(stepCount, 0u);

    // The phase advances by plasmaSpeed, and only then does plasmaSpeed take this frame's
    // stepCount. The 4 steps due here therefore move the phase from 2 to 6 on the call after.
    stepCount = 4;
    scenePlasmaTunnel(viewport.data());
    EXPECT_EQ(plasmaPhase, 2);
    EXPECT_EQ(plasmaSpeed, 4u);
    stepCount = 1;
    scenePlasmaTunnel(viewport.data());
    EXPECT_EQ(plasmaPhase, 6);
    EXPECT_EQ(plasmaSpeed, 1u);
}

TEST_F(TunnelTest, PlasmaSceneRendersFromTheTextureBuiltThisFrame) {
    plasmaPhase = 40;
    scenePlasmaTunnel(viewport.data());
    const std::vector<std::uint8_t> rendered = backBuffer();
    // The scene has moved the phase and offsets on, so they are put back before the texture is
    // rebuilt and the reference drawn from the same values.
    plasmaPhase = 40;
    buildPlasmaTexture(0);
    tunnelU = 0;
    tunnelV = 0;
    EXPECT_EQ(rendered, referenceTunnel(PlasmaTexture, TunnelRaysMap, 1, 1));
}

TEST_F(TunnelTest, TunnelPaletteSceneOnlyStagesThePalette) {
    tunnelU = 12;
    tunnelV = 34;
    stepCount = 1;
    palettePending = 0;
    // A filler that differs from the palette, so the match below proves the copy was made by this
    // call.
    stagingBuffer.fill(9);
    const std::vector<std::uint8_t> before = viewport;
    sceneTunnelPalette(viewport.data());
    EXPECT_EQ(viewport, before);
    EXPECT_EQ(tunnelU, 12);
    EXPECT_EQ(tunnelV, 34);
    EXPECT_EQ(stepCount, 1u);
    EXPECT_EQ(palettePending, 1);
    EXPECT_EQ(stagingBuffer, TunnelPalette);
}
