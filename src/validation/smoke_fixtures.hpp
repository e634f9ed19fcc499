#pragma once
#include <memory>
#include <string>

#include "model/antenna_pattern.hpp"
#include "model/project.hpp"

// The projects on which the smoke test compares the coverage engine with the CPU ray model, one
// family per radio feature. Every case is a project the editor would accept.
namespace pelk {

// Two non-parallel walls "first" and "second" of unequal heights, a closed leaf in "first",
// polarised antennas; case k: reflections on when k is odd, the walls stored the other way round
// from k = 2.
constexpr int kOrderedTransmissionCases = 4;
Project orderedTransmissionCase(int k);

// A measured-style pattern on the 48 x 96 direction grid with a complex field of both
// polarisations, at the source's position and frequency; zero within `minimumDistanceM`.
std::shared_ptr<const AntennaPattern> measuredStylePattern(const Source& source,
                                                           double minimumDistanceM);

// `base` (the apartment sample) with layered walls and the pattern on its emitter; case k: coherent
// paths on when k is odd (RF clutter otherwise), a second emitter "pattern-secondary" from k = 2,
// and from k = 4 a local region around the primary emitter holding the wall
// "local-pattern-wall" and the object "local-pattern-object".
constexpr int kComplexPatternCases = 6;
Project complexPatternCase(const Project& base, int k);

// Coherent polarised paths in a walled room: floor and ceiling, layered walls, open and closed
// openings, several emitters, ideal-metal surfaces and RF screens, one feature mix per case.
constexpr int kCoherentPathCases = 14;
Project coherentPathCase(int k);

// One "RF obstacle" in a walled room with RF clutter on: dielectric, perfect conductor, not taking
// part, replaced by 256 "Dense clutter" objects, then turned by 30, 73 and 90 degrees.
constexpr int kRfClutterCases = 7;
Project rfClutterCase(int k);

// The RF screen wall "screen" alone, with or without an open "door": polarisation off or on x
// coherent paths off or on x six emitter, slice and door heights x the door.
constexpr int kScreenCases = 48;
Project screenCase(int k);

}  // namespace pelk
