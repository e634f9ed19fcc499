#pragma once
#include <string>
#include <vector>

#include "model/project.hpp"

// Whether a stored coupled result (saved regions, their solution, the combined field) still
// belongs to the plan and the transmitter it was computed for.
namespace pelk {

// The emitter's radio settings as one text: identifier, position, height, frequency, power,
// enabled, phase, pulse cycles, antenna angles, dipole kind, pattern present, efficiency, feed
// loss and impedance port, separated by single spaces; numbers with 17 significant digits,
// flags 1 or 0. Name, visibility, colour, line current and local region do not enter it.
std::string transmitterFingerprint(const Source& source);

// Throws std::runtime_error when a saved region's box no longer describes the same geometry of
// `project`, or, with `requireTransmitter`, when no emitter has `sourceId` or its fingerprint is
// no longer `sourceState` (the last emitter with that identifier decides).
void validateExchangeRegions(const Project& project, const std::vector<HybridRegion>& regionKeys,
                             const std::string& sourceId, const std::string& sourceState,
                             bool requireTransmitter);

}  // namespace pelk
