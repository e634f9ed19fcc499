/*
 * Checks saved coupled results against the current project by equality of recorded state: each
 * region's box is described anew, and the transmitter's settings are printed again as text. A
 * mismatch ends in an exception whose sentence tells the user what to redo.
 */
#include "studies/exchange_regions.hpp"

#include <fmt/format.h>

#include <stdexcept>

#include "studies/building_feedback.hpp"

namespace pelk {

// Widening to double and printing 17 significant digits gives different finite settings different
// texts; 0.1f, for example, reads 0.10000000149011612. Saved texts match only while this field
// order and format stay the same.
std::string transmitterFingerprint(const Source& s) {
  const auto flag = [](bool b) { return b ? 1 : 0; };
  const auto n = [](float v) { return double(v); };
  return fmt::format(
      "{} {:.17g} {:.17g} {:.17g} {:.17g} {:.17g} {} {:.17g} {:.17g} {:.17g} {:.17g} {} {} "
      "{:.17g} {:.17g} {} {:.17g} {:.17g} {:.17g} {:.17g}",
      s.id, n(s.pos.x), n(s.pos.y), n(s.height), n(s.frequency), n(s.power), flag(s.enabled),
      n(s.fieldPhase), n(s.fieldPulseCycles), n(s.antennaAzimuth), n(s.antennaElevation),
      flag(s.halfWaveDipole), flag(s.radiationPattern != nullptr), n(s.radiationEfficiency),
      n(s.feedLossDb), flag(s.port.enabled), n(s.port.antennaResistance),
      n(s.port.radioResistance), n(s.port.antennaReactance), n(s.port.radioReactance));
}

void validateExchangeRegions(const Project& project, const std::vector<HybridRegion>& regionKeys,
                             const std::string& sourceId, const std::string& sourceState,
                             bool requireTransmitter) {
  for (const HybridRegion& key : regionKeys)
    if (describeLocalRegion(project, key.low, key.high).geometryState != key.geometryState)
      throw std::runtime_error(
          "Saved geometry changed. Clear the regions and save rebuilt volumes.");
  if (!requireTransmitter) return;
  bool found = false;
  std::string fingerprint;
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    if (project.emitter(i).id != sourceId) continue;
    found = true;
    fingerprint = transmitterFingerprint(project.emitter(i));
  }
  // Without found, a missing emitter would leave fingerprint empty and so match an empty
  // sourceState.
  if (!found || fingerprint != sourceState)
    throw std::runtime_error("Transmitter settings changed. Solve the coupled regions again.");
}

}  // namespace pelk
