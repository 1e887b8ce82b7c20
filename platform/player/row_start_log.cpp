/*
 * A ring serves as the history: rows are numbered without end, row n goes into slot n % kSlots,
 * and a reader walks back from the newest to the first row that started at or before its frame.
 * Clearing only raises the lowest number that counts.
 */
#include "platform/player/row_start_log.h"

#include <algorithm>

void RowStartLog::append(const RowStart& start) {
    const std::uint64_t n = count_.load(std::memory_order_relaxed);
    Slot& slot = slots_[n % kSlots];
    // All ones marks the slot as changing. The fence keeps the new frame and position from being
    // seen under the old number.
    slot.sequence.store(~std::uint64_t{0}, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.frame.store(start.frame, std::memory_order_relaxed);
    slot.position.store(start.position, std::memory_order_relaxed);
    slot.sequence.store(n, std::memory_order_release);
    count_.store(n + 1, std::memory_order_release);
}

void RowStartLog::clear() {
    firstValid_.store(count_.load(std::memory_order_relaxed), std::memory_order_release);
}

DWORD RowStartLog::positionAt(std::uint64_t frame, DWORD fallback) const {
    const std::uint64_t count = count_.load(std::memory_order_acquire);
    const std::uint64_t first = firstValid_.load(std::memory_order_acquire);
    // With 100 rows appended and no clear, rows 36 to 99 are searched.
    const std::uint64_t oldest = std::max(first, count > kSlots ? count - kSlots : 0);
    for (std::uint64_t n = count; n-- > oldest;) {
        const Slot& slot = slots_[n % kSlots];
        if (slot.sequence.load(std::memory_order_acquire) != n) break;  // overwritten: too old
        const std::uint64_t startFrame = slot.frame.load(std::memory_order_relaxed);
        const DWORD position = slot.position.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (slot.sequence.load(std::memory_order_relaxed) != n) break;
        if (startFrame <= frame) return position;
    }
    return fallback;
}
