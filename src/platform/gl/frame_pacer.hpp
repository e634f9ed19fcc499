#pragma once
#include <chrono>

namespace pelk {

constexpr int kDefaultRefreshHz = 60;  // when the display does not say

// Keeps presented frames at the display's refresh rate. Where vertical sync paces the swaps the
// pacer adds nothing; where the driver refuses a swap interval of 1, or takes it but presents
// at once anyway (no vertical blank under a virtual X server, software GL, many virtual
// machines), it sleeps the rest of each refresh period so an idle window does not spin.
struct FramePacer {
  using Clock = std::chrono::steady_clock;
  Clock::duration period = std::chrono::nanoseconds(1'000'000'000 / kDefaultRefreshHz);
  bool vsyncPaces = true;  // until the swaps show otherwise
  int quickSwaps = 0;      // successive swaps less than half a period apart
  Clock::time_point lastSwap{};
  Clock::time_point nextStart{};
};

// refreshHz <= 0 counts as unknown.
FramePacer makeFramePacer(int refreshHz, bool swapIntervalAccepted);

// Called right after a swap that returned at `now`; returns when the next frame may start
// (`now` for at once).
FramePacer::Clock::time_point nextFrameStart(FramePacer& pacer, FramePacer::Clock::time_point now);
// The same for a frame that showed nothing new and so did not swap: it still lasts a refresh.
FramePacer::Clock::time_point nextFrameStartWithoutSwap(FramePacer& pacer,
                                                        FramePacer::Clock::time_point now);

}  // namespace pelk
