// The show's frame rate, and the steady clock a backend keeps of its own
// where the display gives it no refresh to follow.
#pragma once

// Frames a second: the rate the show is made for, on every screen.
constexpr int kShowRate = 60;

// One tick per show frame, counted in the backend's own time: nanoseconds,
// performance-counter ticks, milliseconds. After a stall of more than a tick
// the next tick is taken from now rather than racing to catch up: the frames
// missed stay missed, and the show never runs fast to make up for them.
template <class TimePoint, class Duration = TimePoint>
class OwnClock {
  public:
    explicit OwnClock(Duration period) : period_(period) {}

    // The moment the next frame waits for, given the time now.
    TimePoint nextTick(TimePoint now) {
        if (!started_ || now > next_ + period_) {
            next_ = now + period_;
            started_ = true;
        } else {
            next_ += period_;
        }
        return next_;
    }

    // The next tick is taken from now, as at the first.
    void restart() { started_ = false; }

    Duration period() const { return period_; }

  private:
    Duration period_;
    TimePoint next_{};
    bool started_ = false;
};
