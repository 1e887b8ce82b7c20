// The window calls for a run without a screen or a user: the program is
// active from the moment its window is shown, and no input ever arrives, so
// the show runs to its own end.
#pragma once

#include <string>
#include <vector>

#include "platform/port/port.h"

class OfflineWindowSystem : public QueuedWindowSystem {
  public:
    // What the program wrote to the debugger output, one entry per call.
    const std::vector<std::string>& debugOutput() const { return debugOutput_; }
    // The program waited for a message that could never come; it was sent
    // WM_QUIT instead, so the run ended before the show did.
    bool waitedForInput() const { return waitedForInput_; }

    void OutputDebugStringA(LPCSTR text) override;

  protected:
    void pollEvents(bool wait) override;
    void showWindow(HWND window) override;

  private:
    std::vector<std::string> debugOutput_;
    bool waitedForInput_ = false;
};
