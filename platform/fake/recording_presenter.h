// A window presenter for tests: can refuse to start, and keeps every picture
// it was asked to show, expanded through the palette it had then.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api/window_presenter.h"

class RecordingPresenter : public WindowPresenter {
  public:
    bool canStart = true;

    int starts = 0;
    HWND window = nullptr;
    // Each present: the picture's rows as 0xRRGGBB pixels, 320 to a row.
    std::vector<std::vector<std::uint32_t>> shown;

    bool start(HWND window) override;
    void setPalette(const PALETTEENTRY* entries) override;
    void present(const std::uint8_t* source, std::uint32_t firstRow, std::uint32_t endRow) override;
    std::string description() const override { return "recording presenter"; }

  private:
    std::uint32_t colours_[256] = {};
};
