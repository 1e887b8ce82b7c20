// A display for tests: records every display call with its arguments, can
// fail any call with a chosen code, and keeps every picture the viewer saw.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/standin/display_system.h"

class RecordingDisplay : public SoftwareDisplay {
  public:
    struct Call {
        std::string name;
        std::vector<std::uint64_t> args;
    };

    explicit RecordingDisplay(std::vector<DisplayModeInfo> modes = standardDisplayModes())
        : SoftwareDisplay(std::move(modes)) {}

    // Bytes per surface row; larger than a row of the mode, to show that
    // rows are placed by the pitch.
    LONG pitch = 384;
    // Calls that fail, by name, with the code to return.
    std::map<std::string, HRESULT> failures;
    // Runs at every refresh a flip waits for, with the count of refreshes so far.
    std::function<void(int)> onRefresh;

    std::vector<Call> calls;
    std::vector<Picture> shown;  // every picture scanned out, with its palette
    int refreshes = 0;
    int paletteReshows = 0;  // pictures already shown, recoloured by a palette change

    // The calls named so, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    int count(const std::string& name) const { return static_cast<int>(callsNamed(name).size()); }

  protected:
    HRESULT beforeCall(const char* call, std::initializer_list<std::uint64_t> args) override;
    LONG surfacePitch(const DisplayModeInfo& mode) const override;
    void waitForRefresh() override;
    void scanOut(const Picture& picture) override;
    void showPaletteChange(const Picture&) override { ++paletteReshows; }
};
