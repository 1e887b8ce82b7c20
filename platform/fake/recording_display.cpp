/*
 * Logs each call that reaches beforeCall ahead of looking up its failure, so calls made to fail
 * are on record too.
 */
#include "platform/fake/recording_display.h"

std::vector<RecordingDisplay::Call> RecordingDisplay::callsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : calls)
        if (call.name == name) found.push_back(call);
    return found;
}

HRESULT RecordingDisplay::beforeCall(const char* call, std::initializer_list<std::uint64_t> args) {
    calls.push_back({call, args});
    auto failure = failures.find(call);
    return failure == failures.end() ? DD_OK : failure->second;
}

LONG RecordingDisplay::surfacePitch(const DisplayModeInfo& mode) const {
    // The base pitch is the floor: with pitch at 384, a base of 640 gives 640.
    return std::max<LONG>(pitch, SoftwareDisplay::surfacePitch(mode));
}

void RecordingDisplay::waitForRefresh() {
    ++refreshes;
    if (onRefresh) onRefresh(refreshes);
}

void RecordingDisplay::scanOut(const Picture& picture) {
    shown.push_back(picture);
}
