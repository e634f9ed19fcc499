#pragma once
// The open-circuit voltages that a closed incident wave induces on the current modes of a local
// volume whose sources are silent: the settled response of each mode times its length. After
// completion the stepper stays configured, so the illuminated field can be played on as a
// preview.
#include <complex>
#include <cstdint>
#include <vector>

#include "solver/source_response_windows.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

struct ReceiveMeasurement {
  VolumeGrid grid;  // the measured grid with every source silenced
  VolumeStepper stepper;
  SourceResponseWindows windows;
  double incidentAmplitude = 0.0;  // V/m, the summed norms of the waves' field vectors
  bool running = false;
  bool complete = false;
  bool settled = false;
  double frequency = 0.0;  // GHz
  double responseChange = 0.0;  // relative drift between the last two windows
  double residualRatio = 0.0;   // unexplained AC fraction of the last window
  std::vector<double> modeLengths;  // m, one per source
  std::vector<std::complex<double>> voltages;  // V, one per mode

  // Starts on `grid`, which must carry an enabled closed illumination and at least one source,
  // with one length of 0..1 m per source. The device may be null for the CPU engine. Throws
  // std::invalid_argument; the record is then idle.
  void begin(GlContext* device, ComputeEngine engine, const VolumeGrid& grid,
             std::vector<double> lengths);
  // At most `budget` (1..128) steps; nothing when not running. A failure stops the record and
  // drops the voltages before it is thrown on.
  void tick(uint32_t budget);
  // Restarts the preview from a zero field; std::logic_error unless complete and not running.
  void resetPreview();
  // The measured field can be played on once the measurement is done.
  bool previewAvailable() const { return complete && !running; }
  // Advances the preview's stepper and step total; std::logic_error without a preview.
  void stepPreview(uint32_t steps);
  void cancel() { running = false; }
  // Simulated time of the stepper, ns.
  double time() const;

  void reset();
  void check();
};

}  // namespace pelk
