#include "platform/api/window_presenter.h"

#include <utility>

namespace {

// Kept on the heap and made on first use: the host may install before this
// file's statics would be constructed, and nothing is torn down at exit.
InstalledWindowPresenter& installed() {
    static InstalledWindowPresenter* const state = new InstalledWindowPresenter;
    return *state;
}

}  // namespace

void installWindowPresenter(WindowPresenter* presenter, WindowPresenterUse use,
                            std::string whyFirst) {
    InstalledWindowPresenter& state = installed();
    state.presenter = presenter;
    state.use = use;
    state.whyFirst = std::move(whyFirst);
}

const InstalledWindowPresenter& installedWindowPresenter() {
    return installed();
}
