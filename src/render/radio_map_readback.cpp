/*
 * Reads the radio map back from the GPU, either at a point or as a whole volume. Point reads copy
 * up to eight cells into staging buffers and hand the bytes to radioMapProbeValue. The synchronous
 * probe waits for its copy, while the asynchronous one spreads submission and reading over
 * repeated calls, with a fence per slot. Both prefer the fine volume and use the coarse one only
 * while the map is incomplete. The reset count and build key stored in a slot tie its copy to one
 * build.
 */
#include <cmath>
#include <cstring>

#include "platform/clock.hpp"
#include "profiling/profile_counters.hpp"
#include "render/renderer.hpp"

namespace pelk {

namespace {

bool mapReadable(const RadioMapState& m) { return m.setUp && !m.stale && m.status.empty(); }

// Keeps a staging buffer of eight texels of `format`, else (re)creates it.
void ensureProbeStaging(Renderer& r, GlBuffer& staging, GlFormat format) {
  const std::size_t bytes = 8 * glFormatBytes(format);
  if (staging && staging.bytes == bytes) return;
  staging = {};
  staging = createGlBuffer(bytes);
  r.check("Radio map probe staging");
}

// Copies row by row because the staging layout is a fixed 2 x 2 x 2 block: rows start at texels 0,
// 2, 4 and 6 even when a row holds one cell. Texels outside the used box keep old bytes, which
// radioMapProbeValue doesn't visit.
void copyBox(const GlTexture& texture, const RadioMapCellBox& box, const GlBuffer& staging) {
  const std::size_t texel = glFormatBytes(texture.format);
  for (uint32_t i = 0; i < box.used[2]; ++i) {
    for (uint32_t j = 0; j < box.used[1]; ++j) {
      const GlTextureBox row{int(box.first[0]), int(box.first[1] + j), int(box.first[2] + i),
                             int(box.used[0]), 1, 1};
      copyGlTextureBoxToBuffer(texture, row, staging, (2 * j + 4 * i) * texel);
    }
  }
}

}  // namespace

// Copies the box's cells of the volume (and its flags) to the corner of the staging pair.
void Renderer::copyRadioMapProbeRegion(const RadioMapVolume& volume, const RadioMapCellBox& box,
                                       RadioMapProbeStaging& staging) {
  // The build writes the volumes through image stores.
  glBarrier(gl_barrier::kTextureUpdate);
  staging.format = volume.value.format;
  ensureProbeStaging(*this, staging.values, volume.value.format);
  copyBox(volume.value, box, staging.values);
  if (volume.flags) {
    ensureProbeStaging(*this, staging.flags, GlFormat::rgba8);
    copyBox(volume.flags, box, staging.flags);
  }
  check("Read radio map probe");
}

// The probe value of a staging pair. The read waits for the copy; the asynchronous probes call
// it only once their fence has signalled.
RadioMapProbeResult Renderer::readRadioMapProbe(const RadioMapProbeStaging& staging,
                                                bool withFlags, const RadioMapCellBox& box,
                                                bool preview) {
  ProfileScope scope(kProfileReadbackWait);
  std::vector<std::uint8_t> values(staging.values.bytes);
  // An empty flags vector is what makes radioMapProbeValue read four floats per cell, so withFlags
  // must match the format of the copied volume.
  std::vector<std::uint8_t> flags(withFlags ? staging.flags.bytes : 0);
  readGlBuffer(staging.values, 0, values.size(), values.data());
  if (withFlags) readGlBuffer(staging.flags, 0, flags.size(), flags.data());
  check("Read radio map probe");
  return radioMapProbeValue(values, flags, box, preview);
}

GlTextureBox radioMapProbeTexels(const RadioMapCellBox& box) {
  return {int(box.first[0]), int(box.first[1]), int(box.first[2]),
          int(box.used[0]),  int(box.used[1]),  int(box.used[2])};
}

// Copies and reads in one call, so a single staging pair serves the fine and the coarse volume in
// turn.
RadioMapProbeResult Renderer::probeRadioMapVolume(const RadioMapVolume& volume,
                                                  const RadioMapGrid& grid, float x, float y,
                                                  float z, bool preview) {
  const RadioMapCellBox box = radioMapProbeCells(grid, x, y, z);
  if (!box.valid || !volume.value) return {};
  copyRadioMapProbeRegion(volume, box, radioMap.syncStaging);
  return readRadioMapProbe(radioMap.syncStaging, bool(volume.flags), box, preview);
}

RadioMapProbeResult Renderer::probeRadioMap(float x, float y, float z) {
  RadioMapState& m = radioMap;
  if (!mapReadable(m) || !m.fine.value) return {};
  const RadioMapProbeResult fine = probeRadioMapVolume(m.fine, m.fineGrid, x, y, z, false);
  if (fine.valid) return fine;
  // The coarse value stands in only while cells are still missing; on a complete map an invalid
  // fine value gives an empty result.
  if (!m.complete) return probeRadioMapVolume(m.coarse, m.coarseGrid, x, y, z, true);
  return {};
}

// Meant to be called again and again with the wanted point: each call collects finished copies,
// then submits a new one if the point or the map's progress calls for it. It returns the latest
// result for the point, which is invalid until a copy with complete cells has been read.
RadioMapProbeResult Renderer::probeRadioMapAsync(float x, float y, float z) {
  RadioMapState& m = radioMap;
  RadioMapProbeState& p = m.probe;
  if (!mapReadable(m) || !m.fine.value) {
    p.resultAvailable = false;
    p.result.valid = false;
    p.pending = false;
    return {};
  }
  const RadioMapCellBox fineBox = radioMapProbeCells(m.fineGrid, x, y, z);
  if (!fineBox.valid) {
    // Forgetting the request makes the next point inside the box count as new, even if it equals
    // the one before.
    p.hasRequest = false;
    p.result.valid = false;
    p.pending = false;
    return {};
  }
  const std::array<float, 3> point{x, y, z};
  // NaN never equals, so it always counts as a new point.
  const bool samePoint = p.hasRequest && p.point[0] == x && p.point[1] == y && p.point[2] == z;
  if (!samePoint) {
    p.hasRequest = true;
    p.point = point;
    p.resultAvailable = false;
    p.submittedProgress = -1;
    p.submittedPhase = -1;
    p.result.valid = false;
  }

  bool inFlight = false;
  const std::int64_t now = monotonicNanoseconds();
  for (RadioMapProbeSlot& slot : p.slots) {
    if (!slot.active) continue;
    // A copy from before a reset or from another build must not be shown as a value of the present
    // map.
    const bool current = slot.resetCount == m.resetCount && slot.buildKey == m.buildKey;
    const bool holdsPoint = slot.point == point;
    // The GPU may still be writing this slot's buffers, so it stays occupied even if its point is
    // no longer wanted.
    if (!glFenceSignaled(slot.done)) {
      if (current && holdsPoint) inFlight = true;
      continue;
    }
    if (!current || !holdsPoint) {
      slot.active = false;
      ++p.discards;
      continue;
    }
    RadioMapProbeResult result = readRadioMapProbe(slot.fine, m.packed, slot.fineBox, false);
    // Fine cells around the point may not be built yet; the coarse copy taken with them then gives
    // a preview.
    if (!result.valid && slot.wantsCoarse && !m.complete) {
      result = readRadioMapProbe(slot.coarse, m.packed, slot.coarseBox, true);
    }
    p.result = result;
    p.resultAvailable = true;
    slot.active = false;
    ++p.completions;
    const double latency =
        static_cast<double>(now - slot.submittedNs) / 1e6;  // ms
    p.totalLatencyMs += latency;
    p.longestLatencyMs = std::max(p.longestLatencyMs, latency);
  }
  // A finished map no longer shows a preview. Clearing resultAvailable also forces a new copy of
  // the fine cells below.
  if (p.result.valid && p.result.preview && m.complete) {
    p.result.valid = false;
    p.resultAvailable = false;
  }

  // One copy at a time per point; until it lands the caller keeps the previous result.
  if (inFlight) {
    p.pending = true;
    return p.result;
  }
  // Tells apart states that cellsDone alone could miss: 0 while building, 1 with a preview, 2 or 3
  // when complete. A preview becoming ready at an unchanged cell count moves 0 to 1 and triggers a
  // new copy.
  const int32_t phase = (m.complete ? 2 : 0) + (m.previewReady ? 1 : 0);
  const bool resubmit =
      !p.resultAvailable || p.submittedProgress != m.cellsDone || p.submittedPhase != phase;
  RadioMapProbeSlot* free = nullptr;
  for (RadioMapProbeSlot& slot : p.slots) {
    if (!slot.active) {
      free = &slot;
      break;
    }
  }
  // Without a free slot, all of them wait on copies for other points or builds, and a later call
  // tries again. The request is pending only if there is no result to show.
  if (!resubmit || !free) {
    p.pending = !p.resultAvailable;
    return p.result;
  }
  RadioMapProbeSlot& slot = *free;
  slot.point = point;
  slot.resetCount = m.resetCount;
  slot.buildKey = m.buildKey;
  slot.wantsCoarse = m.previewReady && !m.complete;
  slot.fineBox = fineBox;
  slot.coarseBox = radioMapProbeCells(m.coarseGrid, x, y, z);
  copyRadioMapProbeRegion(m.fine, fineBox, slot.fine);
  if (slot.wantsCoarse && slot.coarseBox.valid && m.coarse.value) {
    copyRadioMapProbeRegion(m.coarse, slot.coarseBox, slot.coarse);
  } else {
    // Cleared so that the reading step doesn't take a coarse staging pair that this submission
    // left unfilled.
    slot.wantsCoarse = false;
  }
  // Inserted after the fine and coarse copies, so one signal covers both.
  slot.done = insertGlFence();
  check("Radio map probe completion query");
  slot.active = true;
  slot.submittedNs = now;
  // Records the progress at submission, not at completion, so cells finished while the copy is
  // under way lead to another one.
  p.submittedProgress = m.cellsDone;
  p.submittedPhase = phase;
  ++p.submissions;
  p.pending = true;
  return p.result;
}

std::vector<std::uint8_t> Renderer::readRadioMapTexture(const GlTexture& texture,
                                                        const RadioMapGrid& grid,
                                                        std::size_t texelBytes) {
  glBarrier(gl_barrier::kTextureUpdate);
  std::vector<std::uint8_t> bytes = readGlTexture(texture);
  check("Radio map readback");
  check("Read radio map");
  // Gives callers exactly one texel per grid cell, which their loops and copies rely on. The cast
  // comes first so the product isn't computed in 32 bits.
  bytes.resize(std::size_t(grid.cellsX) * grid.cellsY * grid.cellsZ * texelBytes);
  return bytes;
}

// Index 0 reads the fine volume, any other the coarse one. The result has one record per cell, x
// fastest, or is empty if the map isn't readable.
std::vector<std::array<float, 4>> Renderer::readRadioMapVolume(int index) {
  RadioMapState& m = radioMap;
  const RadioMapVolume& volume = index == 0 ? m.fine : m.coarse;
  const RadioMapGrid& grid = index == 0 ? m.fineGrid : m.coarseGrid;
  if (!mapReadable(m) || !volume.value) return {};
  const std::size_t cells = std::size_t(grid.cellsX) * grid.cellsY * grid.cellsZ;
  std::vector<std::array<float, 4>> records(cells);
  if (volume.flags) {
    const std::vector<std::uint8_t> values = readRadioMapTexture(volume.value, grid, 4);
    const std::vector<std::uint8_t> flags = readRadioMapTexture(volume.flags, grid, 4);
    for (std::size_t c = 0; c < cells; ++c) {
      std::memcpy(&records[c][0], values.data() + 4 * c, 4);
      // Brings packed flags to the 0..1 scale of the four-float format: 255 becomes 1.0, 51
      // becomes 0.2. Byte 0 of the flag texel is skipped, as the power takes that place in the
      // record.
      for (int k = 1; k < 4; ++k) records[c][k] = float(flags[4 * c + k]) / 255.0f;
    }
  } else {
    const std::vector<std::uint8_t> texels = readRadioMapTexture(volume.value, grid, 16);
    std::memcpy(records.data(), texels.data(), texels.size());
  }
  return records;
}

}  // namespace pelk
