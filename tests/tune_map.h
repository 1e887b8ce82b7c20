// The tune rendered offline, for the probes that time the show against its
// sound: the frame at which each position first starts, and the frames of
// silence before its first sound as the device gets it.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/api/win32_api.h"
#include "platform/player/module_decoder.h"

struct TuneMap {
    std::map<DWORD, std::uint64_t> rowFrame;
    std::int64_t leadingSilence = -1;
    std::vector<float> samples;  // the first frames, interleaved L,R, when asked for
};

// `step` is the device's smallest sample step: 0 for float samples, 1/32767
// for 16-bit ones, where a sample that rounds to 0 is silence. The first
// `keepFrames` frames are kept in `samples`.
inline TuneMap mapTune(float step, std::uint64_t keepFrames = 0) {
    TuneMap map;
    HRSRC resource = FindResourceA(nullptr, "tune.s3m", "file");
    const void* data = resource ? LockResource(LoadResource(nullptr, resource)) : nullptr;
    ModuleDecoder decoder;
    if (!data || !decoder.load(data, SizeofResource(nullptr, resource), BASS_MUSIC_RAMP))
        return map;
    decoder.play();
    std::vector<float> buffer(4096 * 2);
    for (std::uint64_t done = 0; !decoder.ended() && done < 200 * ModuleDecoder::kRate;
         done += 4096) {
        decoder.render(buffer.data(), 4096);
        if (done < keepFrames) map.samples.insert(map.samples.end(), buffer.begin(), buffer.end());
        for (const RowStart& start : decoder.rowStartsOfLastRender())
            map.rowFrame.emplace(start.position, start.frame);
        if (map.leadingSilence < 0)
            for (std::size_t i = 0; i < buffer.size(); ++i)
                if (std::fabs(buffer[i]) > step / 2) {
                    map.leadingSilence = static_cast<std::int64_t>(done + i / 2);
                    break;
                }
    }
    return map;
}
