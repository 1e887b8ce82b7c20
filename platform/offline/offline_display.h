// The display for a run without a screen: a virtual 60 Hz refresh that costs
// no time, and every flipped picture handed over as the viewer would see it,
// with the palette in force at its scan-out (the pairing of the live display).
//
// Each flip waits for one refresh. The host advances the sound by one
// refresh's worth of samples there, so the sound and the pictures keep one
// clock: picture n appears at sample n * kSamplesPerRefresh.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/port/port.h"
#include "platform/screen/own_clock.h"

class OfflineDisplay : public SoftwareDisplay {
  public:
    static constexpr int kSampleRate = 44100;
    static constexpr std::uint32_t kSamplesPerRefresh = kSampleRate / kShowRate;  // 735

    // Runs at refresh n (counted from 0), the moment the picture flipped now
    // appears, before time moves on to the next refresh.
    std::function<void(std::uint64_t refresh)> onRefresh;
    // Runs once per flip, in order, with the flip's number (from 0) and the
    // picture as scanned out.
    std::function<void(std::uint64_t frame, const Picture& picture)> onFrame;

    // While onFrame runs: the picture's pixels are byte for byte those of
    // the frame before it, so whatever was made of them still holds.
    bool repeatsLastFrame() const { return repeatsLastFrame_; }

    std::uint64_t refreshes() const { return refreshes_; }
    std::uint64_t framesShown() const { return framesShown_; }

  protected:
    void waitForRefresh() override;
    void scanOut(const Picture& picture) override;
    // A recoloured picture without a flip is seen from the next refresh on,
    // and every refresh here is a flip: nothing to hand over. Its pixels are
    // taken all the same, so the next frame's are compared with these.
    void showPaletteChange(const Picture& picture) override;
    // Nobody to hand a picture to: the run only counts the frames.
    bool looksAtPictures() const override { return onFrame != nullptr; }

  private:
    std::uint64_t refreshes_ = 0;
    std::uint64_t framesShown_ = 0;
    bool repeatsLastFrame_ = false;
    bool pixelsChangedBetweenFrames_ = false;
};
