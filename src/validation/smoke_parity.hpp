#pragma once

// The smoke test's radio parity steps: the coverage engine in use against the CPU ray model,
// and the wave-front particles against the path model, on one family of projects each
// (smoke_fixtures.hpp). Each step writes its result file under the validation folder and throws
// its sentence when a tolerance is exceeded or the slice holds a value that is not finite.
namespace pelk {

struct App;

// Four cases within 0.02 dB; "jones-gpu.txt".
void checkOrderedPolarizedTransmission(App& app);
// Six cases: coverage within 0.04 dB where either side is above -150 dBm, particle strengths
// within 0.001; "pattern-rf-gpu.txt" is written before the check.
void checkComplexPatterns(App& app);
// Fourteen cases: the power error normalised to the incoherent power within 0.003, and within
// 0.15 dB outside nulls more than 30 dB below the incoherent power; "coherent-rf-details.txt"
// (a line per new largest normalised error) and "coherent-rf-gpu.txt" are written before.
void checkCoherentPaths(App& app);
// Seven cases within 0.02 dB; "rf-clutter-gpu.txt".
void checkRfClutter(App& app);
// 48 cases within 0.025 dB, and their fronts at 22, 30 and 40 ns, spherical and banded, within
// 0.001 in strength; "screen-gpu.txt".
void checkScreens(App& app);

}  // namespace pelk
