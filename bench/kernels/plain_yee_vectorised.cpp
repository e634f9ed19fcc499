// The plain Yee loop as a user of the field would compile it: -O3 (see bench/CMakeLists.txt) and
// one clone per vector width, chosen at load time.
#include <array>

#include "plain_yee.hpp"

namespace pelk {
namespace {

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void magneticRow(
    float* __restrict hx, float* __restrict hy, float* __restrict hz, const float* __restrict ex,
    const float* __restrict ey, const float* __restrict ez, size_t sy, size_t sz, float c,
    int32_t count) {
  plainMagneticCells(hx, hy, hz, ex, ey, ez, sy, sz, c, count);
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void electricRow(
    float* __restrict ex, float* __restrict ey, float* __restrict ez, const float* __restrict hx,
    const float* __restrict hy, const float* __restrict hz, size_t sy, size_t sz, float c,
    int32_t count) {
  plainElectricCells(ex, ey, ez, hx, hy, hz, sy, sz, c, count);
}

}  // namespace

void stepPlainYeeVectorised(PlainYee& plain, WorkerPool* pool) {
  stepPlainYee(plain, pool, magneticRow, electricRow);
}

}  // namespace pelk
