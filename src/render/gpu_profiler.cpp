/*
 * Times the frame and its passes on the GPU through a pool of timestamp-query slots. With
 * profiling enabled, beginFrame fills in missing queries, collects finished slots, then claims a
 * free one and writes its begin timestamp. Pass scopes write into the slot that currentSlot names,
 * and the frame scope's destructor writes the end and marks the slot pending. Results are read by
 * a later beginFrame once they are available, so pass scopes have to open and close inside the
 * frame scope.
 */
#include "render/gpu_profiler.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/gl/gl_context.hpp"
#include "profiling/profile_counters.hpp"

namespace pelk {

namespace {

GlQuery createQuery() {
  GlQuery query = createGlTimestampQuery();
  if (!query || takeGlError() != 0) throw std::runtime_error("Profile timestamp setup failed");
  return query;
}

bool ready(const GlQuery& query) { return query && glQueryAvailable(query); }

}  // namespace

void createTimestampQueries(GpuProfiler& profiler) {
  for (GpuProfilerSlot& slot : profiler.slots) {
    if (slot.frameBegin) continue;
    // Built aside and moved in whole: if a query throws halfway, the slot keeps its empty
    // frameBegin and the next call tries it again.
    GpuProfilerSlot made;
    made.frameBegin = createQuery();
    made.frameEnd = createQuery();
    for (int i = 0; i < kProfiledPasses; ++i) {
      made.passBegin[i] = createQuery();
      made.passEnd[i] = createQuery();
    }
    slot = std::move(made);
  }
  for (std::vector<double>& samples : profiler.passSamples) samples.reserve(kPassSampleReserve);
}

void collectTimestampQueries(GpuProfiler& profiler) {
  for (GpuProfilerSlot& slot : profiler.slots) {
    if (!slot.pending) continue;
    if (!ready(slot.frameBegin) || !ready(slot.frameEnd)) continue;
    bool passesReady = true;
    for (int i = 0; i < kProfiledPasses && passesReady; ++i) {
      // A pass that did not run this frame has no new timestamps, so waiting for its queries could
      // keep the slot pending.
      if (slot.passActive[i]) passesReady = ready(slot.passBegin[i]) && ready(slot.passEnd[i]);
    }
    if (!passesReady) continue;
    const std::uint64_t begin = glQueryValue(slot.frameBegin);
    const std::uint64_t end = glQueryValue(slot.frameEnd);
    if (end >= begin) {
      // Ticks to milliseconds: 2,500,000 ticks * 1000 / 1e9 = 2.5 ms.
      profiler.frameSamples.push_back(double(end - begin) * 1000.0 / kTimestampFrequency);
      for (int i = 0; i < kProfiledPasses; ++i) {
        if (!slot.passActive[i]) continue;
        const std::uint64_t passBegin = glQueryValue(slot.passBegin[i]);
        const std::uint64_t passEnd = glQueryValue(slot.passEnd[i]);
        if (passEnd >= passBegin) {
          profiler.passSamples[i].push_back(double(passEnd - passBegin) * 1000.0 /
                                            kTimestampFrequency);
        }
      }
    }
    // Freed even when the end came before the begin: such a frame adds no sample but gives its
    // slot back.
    slot.pending = false;
  }
}

GpuFrameScope GpuProfiler::beginFrame() {
  currentSlot = -1;
  if (!profileCounters().enabled) return GpuFrameScope(nullptr);
  createTimestampQueries(*this);
  collectTimestampQueries(*this);
  for (int32_t s = 0; s < kProfilerSlots; ++s) {
    GpuProfilerSlot& slot = slots[s];
    if (slot.pending) continue;
    slot.passActive = {};
    recordGlTimestamp(slot.frameBegin);
    currentSlot = s;
    return GpuFrameScope(this);
  }
  // Every slot still waits for results, so this frame goes untimed rather than overwriting one of
  // them.
  ++droppedFrames;
  return GpuFrameScope(nullptr);
}

GpuFrameScope::~GpuFrameScope() {
  if (!profiler || profiler->currentSlot < 0) return;
  GpuProfilerSlot& slot = profiler->slots[profiler->currentSlot];
  recordGlTimestamp(slot.frameEnd);
  slot.pending = true;
  // With no current slot, a pass scope that begins or ends from here on writes nothing.
  profiler->currentSlot = -1;
}

GpuPassScope GpuProfiler::beginPass(int pass) { return GpuPassScope(this, pass); }

GpuPassScope::GpuPassScope(GpuProfiler* p, int passIndex) : pass(passIndex) {
  if (!p || p->currentSlot < 0 || passIndex < 0 || passIndex >= kProfiledPasses) return;
  GpuProfilerSlot& slot = p->slots[p->currentSlot];
  slot.passActive[passIndex] = true;
  recordGlTimestamp(slot.passBegin[passIndex]);
  // Set last, so the destructor writes an end only for a pass whose begin was written.
  profiler = p;
}

GpuPassScope::~GpuPassScope() {
  if (!profiler || profiler->currentSlot < 0) return;
  recordGlTimestamp(profiler->slots[profiler->currentSlot].passEnd[pass]);
}

void GpuProfiler::clearSamples() {
  frameSamples.clear();
  for (std::vector<double>& samples : passSamples) samples.clear();
  droppedFrames = 0;
}

VideoMemoryInfo queryVideoMemory(const GlContext* device) {
  VideoMemoryInfo info;
  // The pointer is only tested for presence; the figures come from a query that takes no context.
  if (!device) return info;
  const GlVideoMemory memory = queryGlVideoMemory();
  if (!memory.valid) return info;
  info.local.budget = memory.budgetBytes;
  info.local.currentUsage = memory.usageBytes;
  info.valid = true;
  return info;
}

std::string floatToText(double value) { return fmt::format("{:f}", value); }

}  // namespace pelk
