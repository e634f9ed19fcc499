// The absorbers of the CPU engine, set-up half: each axis tabulated at the integer and half
// positions as the kernels compute them, the slabs where an absorber acts, and the CPML's
// recursion values. The step half is the inline terms of absorber_model.hpp.
#include "volume/absorber_profiles.hpp"
#include "volume_engine/absorber_model.hpp"

namespace pelk {

VolumeCpuAbsorber makeVolumeCpuAbsorber(const VolumeGrid& g) {
  VolumeCpuAbsorber out;
  out.cpml = g.cpml;
  out.adiabatic = g.adiabatic != 0.0f;
  const std::array<bool, 3> periodic = periodicFlags(g);
  for (int a = 0; a < 3; ++a) {
    VolumeCpuAxis& ax = out.axes[size_t(a)];
    const int32_t n = g.size[a];
    const bool split = !g.cpml && g.pmlCells > 0 && !periodic[size_t(a)];
    for (int h = 0; h < 2; ++h) {
      for (int32_t i = 0; i < n; ++i) {
        const float grade =
            split ? splitAbsorberRate(float(g.pmlCells), float(i) + (h == 1 ? 0.5f : 0.0f),
                                      float(n), g.spacing[a])
                  : 0.0f;
        const std::array<float, 3> c =
            g.cpml ? cpmlCoefficients(g, i, a, h == 1) : std::array<float, 3>{0.0f, 1.0f, 1.0f};
        ax.grade[h].push_back(grade);
        ax.cpmlA[h].push_back(c[0]);
        ax.cpmlB[h].push_back(c[1]);
        ax.cpmlInverseKappa[h].push_back(c[2]);
        ax.adiabatic[h].push_back(adiabaticAbsorberProfile(g, i, a, h == 1));
        const bool identity = c[0] == 0.0f && c[1] == 1.0f && c[2] == 1.0f;
        ax.absorbing[h].push_back(uint8_t(g.cpml ? !identity : grade != 0.0f));
      }
      // The absorber lies in two slabs at the ends of the axis.
      int32_t begin = 0, end = n;
      while (begin < n && ax.absorbing[h][size_t(begin)]) ++begin;
      while (end > begin && ax.absorbing[h][size_t(end - 1)]) --end;
      ax.interior[h] = {begin, end};
    }
  }
  return out;
}

void clearVolumeCpuAbsorber(VolumeCpuAbsorber& absorber, const std::array<int32_t, 3>& size) {
  const size_t rows = size_t(size[1]) * size_t(size[2]);
  for (int c = 0; c < 3; ++c)
    for (int part = 0; part < 2; ++part) {
      const size_t p = size_t(c * 2 + part);
      for (int kind = 0; kind < 2; ++kind) {
        auto& psi = kind == 0 ? absorber.electricPsi : absorber.magneticPsi;
        const size_t row = partAlongX(c, part) ? size_t(xSlabCells(absorber, size[0], kind))
                                                : size_t(size[0]);
        psi[p] = absorber.cpml ? zeroVolumeFloats(rows * row) : VolumeFloats{};
      }
    }
}

}  // namespace pelk
