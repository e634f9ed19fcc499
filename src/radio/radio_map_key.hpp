#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "model/project.hpp"
#include "radio/radio_map_settings.hpp"

namespace pelk {

// One 128-bit lane of the radio map fingerprint: an FNV-1a 64 state and a combining state.
struct RadioMapLane {
  uint64_t fnv = 0x14650fb0739d0383ull;
  uint64_t mix = 0x9e3779b97f4a7c15ull;
};

// Lanes: 0 geometry, 1 materials, 2 emitters and radio options, 3 receiver, 4 map settings.
using RadioMapFingerprint = std::array<RadioMapLane, 5>;

// "radio2|" and the ten words as 16 lowercase hex digits each, lane 0 first.
constexpr std::size_t kRadioMapKeyLength = 7 + 10 * 16;

// Everything that can change the computed field: one pass over the project, allocating only when
// a pattern or region object is seen for the first time.
RadioMapFingerprint radioMapFingerprint(const Project& project, const RadioMapSettings& settings);

std::string radioMapKey(const RadioMapFingerprint& fingerprint);
// Writes the key into `key`, reusing its storage, so a per-frame caller does not allocate.
void radioMapKey(const RadioMapFingerprint& fingerprint, std::string& key);

std::string projectRadioMapKey(const Project& project, const RadioMapSettings& settings);
void projectRadioMapKey(const Project& project, const RadioMapSettings& settings,
                        std::string& key);

// Which shared object an emitter holds: 0 for none, else a process-wide serial (from 1) that
// stays with the object while it lives. Safe from any thread.
uint64_t patternIdentitySerial(const std::shared_ptr<const AntennaPattern>& pattern);
uint64_t regionIdentitySerial(const std::shared_ptr<const HybridRegion>& region);

}  // namespace pelk
