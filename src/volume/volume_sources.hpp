#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

// Validates and normalises `sources` and installs them in `grid` (the previous ones stay on a
// throw): each then carries exactly its amplitude as current moment whatever the grid spacing.
// Throws std::runtime_error.
void setVolumeSources(VolumeGrid& grid, std::vector<VolumeSource> sources);

// The closed interval in m along `axis` where the source's profile can be non-zero. Throws
// std::runtime_error for a bad finite box or an unknown profile.
std::pair<double, double> currentSupportInterval(const VolumeGrid& grid, const VolumeSource& source,
                                                 int axis);

// The current vector of the electric update of step `step` (from step dt to (step + 1) dt); an
// edge's current density is its component times the edge's profile weight.
std::array<float, 3> sourceCurrentAtStep(const VolumeGrid& grid, const VolumeSource& source,
                                         uint64_t step);

// Width, amplitude, frequency, phase and burst length are usable.
bool hasValidDrive(const VolumeSource& source);

// The support [low, high] along `axis` keeps more than two cells of air from the absorber (or
// the grid's end) on both sides.
bool supportClearOfAbsorber(const VolumeGrid& grid, int axis, double low, double high);

// Two metal arms of perfectly conducting edges fed across a gap of free axial edges.
struct FiniteDipole {
  VolumeSource source;  // the driven gap, a finite box
  std::array<float, 3> low{};   // m, the metal box
  std::array<float, 3> high{};  // m
  float length = 0.0f;          // m, along the dipole axis
  float gap = 0.0f;             // m
  std::array<float, 2> crossWidths{};  // m, the two other axes in axis order
};

// Checks the dipole, marks its arms as conductor edges in `grid` (only once every check passed)
// and returns its record, whose source replaces `source`. Throws std::invalid_argument.
FiniteDipole placeFiniteDipole(VolumeGrid& grid, const VolumeSource& source, float length,
                               float width, float gap);

}  // namespace pelk
