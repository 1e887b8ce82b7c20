/*
 * Turns palette indices into colours at the moment of presenting, so later palette changes leave
 * the kept pictures alone.
 */
#include "platform/fake/recording_presenter.h"

bool RecordingPresenter::start(HWND shownIn) {
    ++starts;
    if (!canStart) return false;
    window = shownIn;
    return true;
}

void RecordingPresenter::setPalette(const PALETTEENTRY* entries) {
    for (int i = 0; i < 256; ++i)
        colours_[i] = (std::uint32_t(entries[i].peRed) << 16) |
                      (std::uint32_t(entries[i].peGreen) << 8) | entries[i].peBlue;
}

void RecordingPresenter::present(const std::uint8_t* source, std::uint32_t firstRow,
                                 std::uint32_t endRow) {
    std::vector<std::uint32_t> picture;
    picture.reserve(std::size_t(endRow - firstRow) * 320);
    // Reading starts at source itself, so it must point at firstRow's pixels; endRow is exclusive:
    // rows 10 to 12 give 640 pixels.
    for (std::size_t i = 0; i < std::size_t(endRow - firstRow) * 320; ++i)
        picture.push_back(colours_[source[i]]);
    shown.push_back(std::move(picture));
}
