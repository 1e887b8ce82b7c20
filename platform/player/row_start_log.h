// What the audio thread tells the main thread, without locks: at which frame
// of the output each row started.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/player/module_decoder.h"

// The row starts the audio thread has output, newest last. One writer; any
// number of readers find the row of a frame among the latest kSlots rows.
class RowStartLog {
  public:
    static constexpr std::size_t kSlots = 64;

    // Audio thread.
    void append(const RowStart& start);
    void clear();
    // The position of the row that `frame` belongs to; `fallback` when no
    // logged row starts at or before it.
    DWORD positionAt(std::uint64_t frame, DWORD fallback) const;

  private:
    // Each slot carries the sequence number of the row it holds, written last;
    // a reader trusts a slot only if that number is the same before and after
    // it read the row.
    struct Slot {
        std::atomic<std::uint64_t> sequence{~std::uint64_t{0}};
        std::atomic<std::uint64_t> frame{0};
        std::atomic<DWORD> position{0};
    };
    std::array<Slot, kSlots> slots_;
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> firstValid_{0};  // rows before a clear no longer count
};
