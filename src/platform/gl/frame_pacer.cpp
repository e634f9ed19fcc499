#include "platform/gl/frame_pacer.hpp"

namespace pelk {

namespace {

// A vertically synced swap never returns this soon after the previous one, except for a frame or
// two after a stall while the driver's queued buffers drain.
constexpr int kQuickSwapsWithoutVsync = 3;

FramePacer::Clock::time_point onSchedule(FramePacer& pacer, FramePacer::Clock::time_point now) {
  if (pacer.nextStart == FramePacer::Clock::time_point{}) pacer.nextStart = now;
  pacer.nextStart += pacer.period;
  // A late frame starts the next one at once, without a burst to catch up.
  if (pacer.nextStart < now) pacer.nextStart = now;
  return pacer.nextStart;
}

}  // namespace

FramePacer makeFramePacer(int refreshHz, bool swapIntervalAccepted) {
  FramePacer pacer;
  if (refreshHz > 0) pacer.period = std::chrono::nanoseconds(1'000'000'000 / refreshHz);
  pacer.vsyncPaces = swapIntervalAccepted;
  return pacer;
}

FramePacer::Clock::time_point nextFrameStart(FramePacer& pacer, FramePacer::Clock::time_point now) {
  const FramePacer::Clock::time_point previous = pacer.lastSwap;
  pacer.lastSwap = now;
  if (pacer.vsyncPaces) {
    const bool quick = previous != FramePacer::Clock::time_point{} && now - previous < pacer.period / 2;
    pacer.quickSwaps = quick ? pacer.quickSwaps + 1 : 0;
    if (pacer.quickSwaps < kQuickSwapsWithoutVsync) return now;
    pacer.vsyncPaces = false;
    pacer.nextStart = now;
  }
  return onSchedule(pacer, now);
}

FramePacer::Clock::time_point nextFrameStartWithoutSwap(FramePacer& pacer,
                                                        FramePacer::Clock::time_point now) {
  // At most what the swap would have waited for its vertical blank.
  if (pacer.vsyncPaces) return now + pacer.period;
  return onSchedule(pacer, now);
}

}  // namespace pelk
