#pragma once
// The mode impedance matrix of a local volume's current sources: each source's current mode is
// driven in turn with a small testing current, from a zero field, until the response of every
// mode has settled; the responses over the driving current give one column of Z (ohm, row =
// receiving mode, column = driven mode).
#include <complex>
#include <cstdint>
#include <vector>

#include "solver/source_response_windows.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

struct CurrentModeMeasurement {
  VolumeGrid grid;
  VolumeStepper stepper;
  GlContext* device = nullptr;  // not owned; reconfigures `stepper` for each mode
  ComputeEngine engine = ComputeEngine::gpu;
  SourceResponseWindows windows;
  bool running = false;
  bool complete = false;
  bool allSettled = false;
  uint32_t drivenSource = 0;  // index of the source whose current mode is driven
  double frequency = 0.0;         // GHz
  double testingCurrent = 0.001;  // A
  std::vector<double> modeLengths;   // m, one per source
  std::vector<double> modeChange;    // per driven mode, the settling change of its last check
  std::vector<double> modeResidual;  // per driven mode, the relative residual of its last fit
  std::vector<bool> modeSettled;
  std::vector<std::complex<double>> impedance;  // n x n, row-major

  // Starts mode 0 of `grid` (no illumination, no periodic axis, one length of 0..1 m per source,
  // one shared frequency). The device may be null for the CPU engine. Throws
  // std::invalid_argument; the record is then idle.
  void begin(GlContext* device, ComputeEngine engine, const VolumeGrid& grid,
             std::vector<double> lengths);
  // At most `budget` (1..128) steps; nothing when not running. A failure stops the record and
  // empties the matrix before it is thrown on.
  void tick(uint32_t budget);
  // 1 once complete; else the share of modes done, the current one counted by its steps.
  double progress() const;
  // The relative antisymmetric part of Z; std::runtime_error until complete.
  double reciprocityError() const;
  // Drives the mode of `drivenSource` alone from a zero field.
  void startMode();

  void reset();
  void check();
};

}  // namespace pelk
