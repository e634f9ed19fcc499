// The current sources of the CPU engine: set-up (each source's weights on its support box) and
// step (the currents of a row added to its electric parts after the curl update).
#include <algorithm>
#include <cmath>

#include "volume_engine/cpu_rows.hpp"
#include "volume_engine/volume_formulas.hpp"
#include "volume_engine/volume_source_record.hpp"

namespace pelk {
namespace {

// The weights of a source on its support box, computed as the kernels compute them.
VolumeCpuSource cpuSource(const VolumeGrid& g, const VolumeSource& s) {
  const VolumeSourceRecord r = volumeSourceRecord(g, s);
  const auto& reg = r.registers;
  const bool box = s.profile == VolumeCurrentProfile::FiniteBox;
  VolumeCpuSource out;
  for (int a = 0; a < 3; ++a) {
    if (box) {
      out.low[a] = int32_t(reg[0][a]);
      out.high[a] = int32_t(reg[1][a]);
    } else {
      const double centre = double(reg[0][a]) + double(reg[1][a]);
      const double reach = std::sqrt(double(kGaussianCutoffSquaredF)) / double(reg[2][a]);
      out.low[a] = int32_t(std::max(std::floor(centre - reach) - 1.0, 0.0));
      out.high[a] = int32_t(std::min(std::ceil(centre + reach) + 1.0, double(g.size[a] - 1)));
    }
  }
  for (int c = 0; c < 3; ++c) {
    std::vector<float>& w = out.weight[size_t(c)];
    for (int32_t z = out.low[2]; z <= out.high[2]; ++z)
      for (int32_t y = out.low[1]; y <= out.high[1]; ++y)
        for (int32_t x = out.low[0]; x <= out.high[0]; ++x) {
          const std::array<int32_t, 3> q{x, y, z};
          if (!box) {
            float r3[3];
            for (int a = 0; a < 3; ++a)
              r3[a] = gaussianOffset(float(q[a]) + (a == c ? 0.5f : 0.0f), reg[0][a], reg[1][a],
                                     reg[2][a]);
            w.push_back(gaussianWeight(r3[0], r3[1], r3[2]));
            continue;
          }
          float weight = q[c] == out.high[c] ? 0.0f : 1.0f;
          for (int a = 0; a < 3; ++a)
            if (a != c && (q[a] == out.low[a] || q[a] == out.high[a])) weight *= 0.5f;
          w.push_back(weight);
        }
  }
  return out;
}

}  // namespace

std::vector<VolumeCpuSource> makeVolumeCpuSources(const VolumeGrid& grid) {
  std::vector<VolumeCpuSource> sources;
  for (const VolumeSource& s : grid.sources) sources.push_back(cpuSource(grid, s));
  return sources;
}

RowCurrents rowCurrents(const VolumeCpuEngine& e, const VolumeCpuStepInputs& in, int32_t j,
                        int32_t k, VolumeCpuScratch& s) {
  RowCurrents out;
  out.first = e.size[0];
  out.last = -1;
  for (size_t n = 0; n < e.sources.size(); ++n) {
    const VolumeCpuSource& src = e.sources[n];
    if (j < src.low[1] || j > src.high[1] || k < src.low[2] || k > src.high[2]) continue;
    if (out.first > out.last) {
      for (auto& row : s.current) std::fill(row.begin(), row.end(), 0.0f);
    }
    out.first = std::min(out.first, src.low[0]);
    out.last = std::max(out.last, src.high[0]);
    const int32_t bx = src.high[0] - src.low[0] + 1, by = src.high[1] - src.low[1] + 1;
    const size_t offset = (size_t(k - src.low[2]) * size_t(by) + size_t(j - src.low[1])) * size_t(bx);
    for (int c = 0; c < 3; ++c) {
      const float* w = src.weight[size_t(c)].data() + offset;
      const float current = in.currents[n][size_t(c)];
      float* row = s.current[size_t(c)].data();
      for (int32_t i = 0; i < bx; ++i) row[src.low[0] + i] = row[src.low[0] + i] + w[i] * current;
    }
  }
  out.present = out.first <= out.last;
  return out;
}

// Each part's share of the current on [first, last] of every component; the parts are those of
// the row's storage, or the row buffers of the single electric part. The merged cells took
// theirs in the curl update.
void applyCurrents(const VolumeCpuEngine& e, size_t row, const ElectricRow& updated,
                   const RowCurrents& currents, const VolumeCpuScratch& s) {
  for (int c = 0; c < 3; ++c) {
    const ElectricComponentRow& u = updated[size_t(c)];
    if (!u.computed) continue;
    const float* current = s.current[size_t(c)].data();
    const PartRow& pa = u.a;
    const PartRow& pb = u.b;
    float* a = e.singleElectric ? u.cells.outA : u.cells.partA;
    float* b = e.singleElectric ? u.cells.outB : u.cells.partB;
    float* sum = e.singleElectric ? u.cells.outSum : u.cells.total;
    auto split = [&](const Piece& p) {
      const VolumeCpuMaterial& m = *p.material;
      const float eps = m.epsilon[size_t(c)], lr = m.lossRate[size_t(c)];
      for (int32_t i = p.begin; i < p.end; ++i) {
        const float term = currentTerm(current[i], e.dt, eps);
        const float alphaA = electricAlpha(pa.alongX ? pa.grade[i] : pa.rowGrade, lr, e.dt);
        const float alphaB = electricAlpha(pb.alongX ? pb.grade[i] : pb.rowGrade, lr, e.dt);
        a[i] = a[i] - term / (1.0f + alphaA);
        b[i] = b[i] - term / (1.0f + alphaB);
        sum[i] = a[i] + b[i];
      }
    };
    // The x slabs of the pieces, as the curl update cut them (it marks them for c != 0).
    forPieces(e, row, 0, c != 0, std::max(currents.first, u.span.begin),
              std::min(currents.last + 1, u.span.end), [&](const Piece& p) {
                splitAtMergedInterior(e, pa, pb, false, p, [](const Piece&) {}, split);
              });
  }
}

}  // namespace pelk
