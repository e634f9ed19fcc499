#pragma once
// The plain float Yee loop that the volume engine is measured against: vacuum, closed faces, six
// arrays and no absorber, rows of planes on the pool. It moves 72 bytes per cell and step. The
// cell loops are written once here; bench_volume_solver runs them as the benchmarks are compiled
// (-O2, not vectorised) and as a user of the field would compile them (plain_yee_vectorised.cpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/worker_pool.hpp"

namespace pelk {

struct PlainYee {
  int32_t n = 0;
  std::vector<std::vector<float>> e, h;
  float c = 0.5f;

  explicit PlainYee(int32_t size) : n(size), e(3), h(3) {
    for (auto* f : {&e, &h})
      for (auto& v : *f) v.assign(size_t(n) * size_t(n) * size_t(n), 1e-3f);
  }
};

// The magnetic update of cells [0, count) of one row from base pointers at the row's first cell.
[[gnu::always_inline]] inline void plainMagneticCells(float* __restrict hx, float* __restrict hy,
                                                      float* __restrict hz,
                                                      const float* __restrict ex,
                                                      const float* __restrict ey,
                                                      const float* __restrict ez, size_t sy,
                                                      size_t sz, float c, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    hx[i] += c * ((ey[i + sz] - ey[i]) - (ez[i + sy] - ez[i]));
    hy[i] += c * ((ez[i + 1] - ez[i]) - (ex[i + sz] - ex[i]));
    hz[i] += c * ((ex[i + sy] - ex[i]) - (ey[i + 1] - ey[i]));
  }
}

// The electric update of cells [1, count) of one row.
[[gnu::always_inline]] inline void plainElectricCells(float* __restrict ex, float* __restrict ey,
                                                      float* __restrict ez,
                                                      const float* __restrict hx,
                                                      const float* __restrict hy,
                                                      const float* __restrict hz, size_t sy,
                                                      size_t sz, float c, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    ex[i] += c * ((hz[i] - hz[i - sy]) - (hy[i] - hy[i - sz]));
    ey[i] += c * ((hx[i] - hx[i - sz]) - (hz[i] - hz[i - 1]));
    ez[i] += c * ((hy[i] - hy[i - 1]) - (hx[i] - hx[i - sy]));
  }
}

// One step: the magnetic half over all planes, then the electric half; `magnetic` and `electric`
// update one row, given the six arrays at its first cell.
template <typename MagneticRow, typename ElectricRow>
void stepPlainYee(PlainYee& p, WorkerPool* pool, MagneticRow&& magnetic, ElectricRow&& electric) {
  const int32_t n = p.n;
  const size_t sy = size_t(n), sz = size_t(n) * size_t(n);
  auto planes = [&](auto&& plane) {
    auto block = [&](size_t k0, size_t k1) {
      for (size_t k = k0; k < k1; ++k) plane(int32_t(k));
    };
    if (pool)
      pool->parallelFor(size_t(n), 1, block);
    else
      block(0, size_t(n));
  };
  auto at = [&](std::vector<std::vector<float>>& f, size_t b) {
    return std::array<float*, 3>{f[0].data() + b, f[1].data() + b, f[2].data() + b};
  };
  planes([&](int32_t k) {
    if (k == n - 1) return;
    for (int32_t j = 0; j < n - 1; ++j) {
      const size_t b = size_t(k) * sz + size_t(j) * sy;
      const auto h = at(p.h, b), e = at(p.e, b);
      magnetic(h[0], h[1], h[2], e[0], e[1], e[2], sy, sz, p.c, n - 1);
    }
  });
  planes([&](int32_t k) {
    if (k == 0) return;
    for (int32_t j = 1; j < n; ++j) {
      const size_t b = size_t(k) * sz + size_t(j) * sy;
      const auto e = at(p.e, b), h = at(p.h, b);
      electric(e[0], e[1], e[2], h[0], h[1], h[2], sy, sz, p.c, n);
    }
  });
}

// The same step compiled -O3 with one clone per vector width, as the engine's own loops are.
void stepPlainYeeVectorised(PlainYee& plain, WorkerPool* pool);

}  // namespace pelk
