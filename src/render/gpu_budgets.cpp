/*
 * Grows GPU buffers to fit the demand and does not shrink them. In adaptive mode the target is the
 * real demand, otherwise at least the fixed maximum; a reserve whose target is 0 or within the
 * present capacity changes nothing. Each replacement buffer is created and checked first and takes
 * over only then, so a throwing check leaves the old buffer and its capacity in place.
 */
#include <algorithm>
#include <stdexcept>

#include "render/renderer.hpp"

namespace pelk {

namespace {

constexpr const char* kBudgetExceeded = "Scene geometry budget exceeded.";

}  // namespace

// Doubles from the minimum until needed fits, capped at the limit: with a minimum of 1024 and a
// limit of 5000, 4500 gives 1024, 2048, 4096, 5000. The 64-bit counter keeps the doubling from
// wrapping.
std::uint32_t growGpuCapacity(std::uint64_t needed, std::uint32_t limit) {
  if (needed > limit) throw std::runtime_error(kBudgetExceeded);
  std::uint64_t capacity = std::min<std::uint64_t>(kMinGpuCapacity, limit);
  while (capacity < needed && capacity < limit) capacity = std::min<std::uint64_t>(capacity * 2, limit);
  return std::uint32_t(capacity);
}

void Renderer::reserveSceneVertices(std::uint64_t n) {
  const std::uint64_t target = adaptiveBudgets() ? n : kMaxSceneVertices;
  if (target == 0 || target <= vertexCapacity) return;
  const std::uint32_t capacity = growGpuCapacity(target, kMaxSceneVertices);
  // The old contents are not kept: the caller uploads the whole frame after the reserve.
  GlBuffer buffer = createGlBuffer(std::size_t(capacity) * sizeof(SceneVertex));
  check("Create buffer");
  sceneVertices = std::move(buffer);
  vertexCapacity = capacity;
  ++vertexBufferCreations;
}

void Renderer::reserveParticleStorage(std::uint64_t n) {
  std::uint64_t target = n;
  // Fixed mode allocates exactly n above kMaxParticles, without doubling or the extended limit.
  if (!adaptiveBudgets()) target = n < kMaxParticles ? kMaxParticles : n;
  if (target == 0 || target <= particleCapacity) return;
  std::uint64_t capacity = target;
  if (adaptiveBudgets()) {
    capacity = growGpuCapacity(target, target <= kMaxParticles ? kMaxParticles
                                                               : kMaxParticlesExtended);
  }
  GlBuffer buffer = createGlBuffer(std::size_t(capacity) * kParticleRecordBytes);
  // Each label is a separate point at which check can throw, still before the members change.
  check("Particle storage");
  // Storage buffers are bound directly: the two views are the buffer itself.
  check("Particle SRV");
  check("Particle UAV");
  particleStorage = std::move(buffer);
  particleCapacity = std::uint32_t(capacity);
  ++particleBufferCreations;
}

void Renderer::reserveArchitecturalCache(std::uint64_t n) {
  const std::uint64_t target = adaptiveBudgets() ? n : kMaxArchitecturalRecords;
  if (target == 0 || target <= architecturalCapacity) return;
  const std::uint32_t capacity = growGpuCapacity(target, kMaxArchitecturalRecords);
  GlBuffer buffer = createGlBuffer(std::size_t(capacity) * kArchitecturalRecordBytes);
  check("Architectural path cache");
  check("Architectural cache SRV");
  check("Architectural cache UAV");
  architecturalCache = std::move(buffer);
  architecturalCapacity = capacity;
  // The new buffer holds no cached paths.
  architecturalCacheValid = {};
  ++architecturalBufferCreations;
}

// Uploads the whole cache on each call but reallocates only when it has outgrown the buffer. An
// empty cache uploads nothing and leaves the byte count alone.
void Renderer::uploadStaticVertices() {
  if (staticVertexCache.empty()) return;
  const std::size_t count = staticVertexCache.size();
  if (!staticVertices || staticVertexCapacity < count) {
    const std::uint32_t capacity = growGpuCapacity(count, kMaxSceneVertices);
    GlBuffer buffer = createGlBuffer(std::size_t(capacity) * sizeof(SceneVertex));
    check("Create buffer");
    staticVertices = std::move(buffer);
    staticVertexCapacity = capacity;
  }
  updateGlBuffer(staticVertices, 0, count * sizeof(SceneVertex), staticVertexCache.data());
  uploadedStaticBytes += count * sizeof(SceneVertex);
}

}  // namespace pelk
