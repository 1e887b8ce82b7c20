// Which output frame the listener hears, by the sound server's own clock,
// kept apart from the client library so it can be checked on recorded replies.
//
// The server answers timing requests with where its read index stood and how
// much of what it read still sat in the sink's buffer, at a moment it names.
// The frame heard then is the one read minus the sink's buffer; between
// replies it moves on at the sample rate while the server says it plays,
// never past the frames handed to the server. Should the server go away, the
// clock runs on from where it was at the tune's own pace, until a new stream
// on a server that came back takes over from some frame of the output on.
#pragma once

#include <atomic>
#include <cstdint>

// One timing reply, in the program's clock and in output frames.
struct TimingReply {
    std::int64_t atNs = 0;        // steady-clock time at which the reply was current
    std::int64_t readFrame = 0;   // frames the server had read from the stream
    std::int64_t sinkFrames = 0;  // of those, the frames still in the sink's buffer
    bool playing = false;         // the server was taking frames from the stream
};

// A reply as the client library hands it over: its moment on the system's
// wall clock, the server's read index in bytes of the stream, the sink's
// buffer and whether the server was taking frames.
struct ServerTiming {
    std::int64_t wallUs = 0;
    std::int64_t readIndexBytes = 0;
    std::uint64_t sinkUs = 0;
    bool playing = false;
};
// The reply in the program's steady clock and in frames of `frameBytes`
// bytes at `rate`, taken when the wall clock read `wallNowNs` and the steady
// clock `steadyNowNs`.
TimingReply timingReplyOf(const ServerTiming& timing, std::int64_t wallNowNs,
                          std::int64_t steadyNowNs, std::uint32_t frameBytes, std::uint32_t rate);

class ServerClock {
  public:
    explicit ServerClock(std::uint32_t rate) : rate_(rate) {}

    // The server's thread: frames handed to the server, and its timing replies.
    void handed(std::uint32_t frames);
    void replied(const TimingReply& reply);
    // The server ran out of frames (it says so after the fact): the clock
    // stands where it is until a reply says the server plays again, rather
    // than run ahead over frames handed since.
    void stalled(std::int64_t nowNs);
    // Any thread: the server is gone at `nowNs`; from then on the clock runs
    // freely from the frame heard then, and replies are ignored.
    void lost(std::int64_t nowNs);
    bool isLost() const { return lostAtNs_.load(std::memory_order_acquire) != kNever; }
    // The server's thread, once lost: a new stream whose frame 0 is output
    // frame `streamBase` takes over at `nowNs`. The clock runs on from where
    // it stands until that stream's replies say where it is heard.
    void rejoin(std::int64_t nowNs, std::int64_t streamBase);

    // Any thread: the frame heard at `nowNs`, never one not yet handed.
    std::uint64_t heardFrame(std::int64_t nowNs) const;
    std::uint64_t framesHanded() const { return handed_.load(std::memory_order_acquire); }

  private:
    static constexpr std::int64_t kNever = INT64_MIN;
    void anchor(std::int64_t atNs, std::int64_t frame, bool moving);
    // The frame heard at `nowNs` by the anchor: heard `frame` at `atNs`, moving if `moving`.
    std::int64_t extrapolate(std::int64_t frame, std::int64_t atNs, bool moving,
                             std::int64_t nowNs) const;

    const std::uint32_t rate_;
    std::atomic<std::uint64_t> handed_{0};

    // The latest reply as an anchor: written by one thread under a sequence
    // number (odd while it changes), read by any without locks.
    std::atomic<std::uint64_t> sequence_{0};
    std::atomic<std::int64_t> anchorNs_{0};
    std::atomic<std::int64_t> anchorFrame_{0};
    std::atomic<bool> anchorMoving_{false};
    std::atomic<bool> anchored_{false};

    std::atomic<std::int64_t> base_{0};  // the output frame of the stream's frame 0
    std::atomic<std::int64_t> lostAtNs_{kNever};
    std::atomic<std::int64_t> lostFrame_{0};
};
