#pragma once
// What the one-shot radio-map runs share: waiting for a complete map and comparing two
// read-backs of it cell by cell.
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace pelk {

struct App;

using RadioMapReadback = std::vector<std::array<float, 4>>;  // value, then three status channels

// Updates the map with the current project and view settings until it is complete; throws the
// renderer's map error unchanged, and `timeoutMessage` once `limitSeconds` have passed.
// `betweenUpdates`, when given, runs after each update (a run that draws frames meanwhile).
void waitForRadioMap(App& app, double limitSeconds, std::string_view timeoutMessage,
                     const std::function<void()>& betweenUpdates = {});

struct RadioMapComparison {
  std::uint64_t maskChanges = 0;
  double maxDbError = 0.0;
  double maxRelativeError = 0.0;
  std::uint64_t powerChanges = 0;
  std::uint64_t zeroChanges = 0;
};

// Throws "Map size changed" and "Nonfinite map value".
RadioMapComparison compareRadioMaps(const RadioMapReadback& reference,
                                    const RadioMapReadback& candidate);
// Unchanged masks and zero cells, values within FP32 tolerance.
bool mapComparisonPasses(const RadioMapComparison& comparison);
void to_json(nlohmann::json& out, const RadioMapComparison& comparison);

// Every float of every cell equal as a number: NaN never matches, 0 and -0 do.
bool radioMapsEqual(const RadioMapReadback& a, const RadioMapReadback& b);

}  // namespace pelk

namespace pelk {

struct StartupOptions;

// The decimal after `prefix` (fallback when the option is absent); throws `message` when it is
// malformed or outside low..high.
std::int32_t stepOption(const StartupOptions& options, std::string_view prefix,
                        std::int32_t fallback, std::int32_t low, std::int32_t high,
                        std::string_view message);

}  // namespace pelk
