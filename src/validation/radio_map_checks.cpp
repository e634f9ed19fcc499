#include "validation/radio_map_checks.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/view_settings.hpp"
#include "render/renderer.hpp"

namespace pelk {

void waitForRadioMap(App& app, double limitSeconds, std::string_view timeoutMessage,
                     const std::function<void()>& betweenUpdates) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    app.renderer.updateRadioMap(app.document.project, app.viewSettings.radioMapSettings);
    if (!app.renderer.radioMap.status.empty() &&
        app.renderer.radioMap.status != kRadioMapPreparingStatus)
      throw std::runtime_error(app.renderer.radioMap.status);
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    if (waited.count() >= limitSeconds) throw std::runtime_error(std::string(timeoutMessage));
    if (betweenUpdates) betweenUpdates();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (app.renderer.radioMap.complete) return;
  }
}

RadioMapComparison compareRadioMaps(const RadioMapReadback& reference,
                                    const RadioMapReadback& candidate) {
  if (reference.size() != candidate.size()) throw std::runtime_error("Map size changed");
  RadioMapComparison result;
  for (std::size_t n = 0; n < reference.size(); ++n) {
    for (int channel = 1; channel < 4; ++channel)
      result.maskChanges += !(reference[n][channel] == candidate[n][channel]);
    const double o = reference[n][0];
    const double t = candidate[n][0];
    if (!std::isfinite(o) || !std::isfinite(t)) throw std::runtime_error("Nonfinite map value");
    if (o > 0.0 && t > 0.0)
      result.maxDbError = std::max(result.maxDbError, std::abs(10.0 * std::log10(o / t)));
    else if ((o == 0.0) != (t == 0.0))
      result.zeroChanges += 1;
    result.maxRelativeError =
        std::max(result.maxRelativeError,
                 std::abs(o - t) / std::max({std::abs(o), std::abs(t), 1e-30}));
    result.powerChanges += o != t;
  }
  return result;
}

bool mapComparisonPasses(const RadioMapComparison& comparison) {
  return comparison.maskChanges == 0 && comparison.zeroChanges == 0 &&
         comparison.maxRelativeError <= 1e-5;
}

void to_json(nlohmann::json& out, const RadioMapComparison& comparison) {
  out = nlohmann::json{{"mask_changes", comparison.maskChanges},
                       {"max_db_error", comparison.maxDbError},
                       {"max_relative_error", comparison.maxRelativeError},
                       {"power_changes", comparison.powerChanges},
                       {"zero_changes", comparison.zeroChanges}};
}

bool radioMapsEqual(const RadioMapReadback& a, const RadioMapReadback& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t n = 0; n < a.size(); ++n)
    for (int channel = 0; channel < 4; ++channel)
      if (!(a[n][channel] == b[n][channel])) return false;
  return true;
}

std::int32_t stepOption(const StartupOptions& options, std::string_view prefix,
                        std::int32_t fallback, std::int32_t low, std::int32_t high,
                        std::string_view message) {
  const auto text = optionValue(options.arguments, prefix);
  if (!text) return fallback;
  std::int32_t value = 0;
  const char* end = text->data() + text->size();
  const auto parsed = std::from_chars(text->data(), end, value);
  if (parsed.ec != std::errc() || parsed.ptr != end || value < low || value > high)
    throw std::runtime_error(std::string(message));
  return value;
}

}  // namespace pelk
