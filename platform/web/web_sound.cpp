/*
 * Renders the module when the page's audio output asks for it. The page calls the exported
 * webSoundRender, which passes the request to the WebSound that init made active, or gives silence
 * when there is none.
 */
#include "platform/web/web_sound.h"

#include <emscripten.h>

namespace {

// The exported function has no object to work on, so it finds one here: init sets it and free
// clears it.
WebSound* active = nullptr;

}  // namespace

// clang-format off
EM_JS(int, webOpenAudio, (int rate), { return webShowOpenAudio(rate); });
EM_JS(int, webStartAudio, (), { return webShowStartAudio(); });
EM_JS(double, webHeardFrame, (), { return webShowHeardFrame(); });
EM_JS(void, webCloseAudio, (), { webShowCloseAudio(); });
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE const float* webSoundRender(int frames) {
    // Static, because the page reads the samples after the return.
    static std::vector<float> silence;
    if (!active) {
        silence.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
        return silence.data();
    }
    return active->render(static_cast<std::size_t>(frames));
}

WebSound::~WebSound() {
    free();
}

BOOL WebSound::init(int, DWORD, DWORD, HWND) {
    if (open_) return TRUE;
    if (!webOpenAudio(ModuleDecoder::kRate)) return FALSE;
    open_ = true;
    active = this;
    return TRUE;
}

BOOL WebSound::start() {
    return open_ && webStartAudio() ? TRUE : FALSE;
}

BOOL WebSound::free() {
    if (open_) webCloseAudio();
    open_ = false;
    // Another WebSound may have become active since; it keeps its place.
    if (active == this) active = nullptr;
    forgetPlayback();
    return TRUE;
}

const float* WebSound::render(std::size_t frames) {
    buffer_.resize(frames * 2);
    renderModule(buffer_.data(), frames);
    if (!tuneStarted_ && decoder_) {
        // The first row at position 0 marks the tune's start; a later return there leaves it
        // alone. With a base of 1000 and a row at frame 200, it is 1200.
        for (const RowStart& start : decoder_->rowStartsOfLastRender())
            if (start.position == 0) {
                tuneStart_ = decoderBase_ + start.frame;
                tuneStarted_ = true;
                break;
            }
    }
    outputFrames_ += frames;
    return buffer_.data();
}

std::uint64_t WebSound::heardFrame() {
    return heardAtLeast(static_cast<std::uint64_t>(webHeardFrame()));
}
