/*
 * Brackets the coverage uncertainty that comes from not knowing one wall exactly. One function
 * copies the project once per assumption about that wall; once a map exists for each copy, the
 * other folds the maps into per-cell bounds. Walls without layers vary in material and thickness,
 * layered ones in their electrical values.
 */
#include "radio/material_scenarios.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "materials/wall_materials.hpp"
#include "model/validation.hpp"

namespace pelk {
namespace {

constexpr float kMaxVariation = 0.4f;
constexpr float kMinThicknessM = 0.03f;

// A float as a default-formatted text stream writes it: six significant digits.
std::string shortNumber(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Scales only the excess over 1, the value of vacuum, so 1 stays 1, while 4 at factor 1.4 becomes
// 5.2.
float contrast(float epsilon, float factor) { return (epsilon - 1.0f) * factor + 1.0f; }

}  // namespace

std::vector<ExplorationJob> materialUncertaintyScenarios(const Project& project, int32_t wall,
                                                         float variation,
                                                         const std::array<bool, 5>& presets) {
  if (wall < 0 || std::size_t(wall) >= project.walls.size() || !std::isfinite(variation) ||
      variation < 0.0f || variation > kMaxVariation)
    throw std::invalid_argument("Select a wall and a variation between 0 and 40 percent");
  const Wall& original = project.walls[std::size_t(wall)];
  if (original.rfOpaqueScreen)
    throw std::invalid_argument("An ideal opaque screen has no uncertain dielectric properties");
  const float factors[] = {1.0f - variation, 1.0f, 1.0f + variation};

  std::vector<ExplorationJob> jobs;
  jobs.push_back({project, "Original assumptions"});
  const auto add = [&](Project variant, std::string label) {
    // A variant that breaks a project rule throws here, and the caller gets no list at all.
    validateProjectRecords(variant);
    jobs.push_back({std::move(variant), std::move(label)});
  };
  if (original.layers.empty()) {
    if (std::none_of(presets.begin(), presets.end(), [](bool on) { return on; }))
      throw std::invalid_argument("Choose at least one plausible material");
    for (std::size_t m = 0; m < presets.size() && m < kWallMaterials.size(); ++m) {
      if (!presets[m]) continue;
      for (float f : factors) {
        Project variant = project;
        Wall& w = variant.walls[std::size_t(wall)];
        w.material = int32_t(m);
        // A wall of 0.04 m at factor 0.6 would be 0.024 m thick and is raised to 0.03 m.
        w.thickness = std::max(kMinThicknessM, f * original.thickness);
        std::string label =
            std::string(kWallMaterials[m].name) + " / " + shortNumber(w.thickness) + " m";
        add(std::move(variant), std::move(label));
      }
    }
    return jobs;
  }
  // `presets` plays no part for a layered wall, which keeps its layer thicknesses.
  for (float c : factors) {
    for (float s : factors) {
      Project variant = project;
      for (WallLayer& layer : variant.walls[std::size_t(wall)].layers) {
        layer.epsilon = contrast(layer.epsilon, c);
        layer.sigma = s * layer.sigma;
        layer.debyeDelta = c * layer.debyeDelta;
        // Zero has to stay zero: the contrast formula would turn it into 1 - c, for example 0.4 at
        // c = 0.6.
        if (layer.epsilonX != 0.0f) layer.epsilonX = contrast(layer.epsilonX, c);
        if (layer.epsilonY != 0.0f) layer.epsilonY = contrast(layer.epsilonY, c);
      }
      add(std::move(variant),
          "Dielectric contrast x" + shortNumber(c) + " / conductivity x" + shortNumber(s));
    }
  }
  return jobs;
}

CoverageEnvelope coverageEnvelope(const std::vector<CoverageSnapshot>& maps) {
  if (maps.empty()) throw std::invalid_argument("No material scenarios");
  CoverageEnvelope e;
  e.minimumDbm = maps.front().dbm;
  e.maximumDbm = maps.front().dbm;
  e.valid = maps.front().valid;
  for (const CoverageSnapshot& map : maps) {
    compareCoverage(maps.front(), map);  // the same plane, or its error
    for (std::size_t i = 0; i < e.valid.size(); ++i) {
      // One invalid map clears the cell for good. The bounds are still folded there, so readers
      // must check `valid` before using them.
      e.valid[i] = e.valid[i] && map.valid[i];
      // A NaN level in a later map fails both comparisons and leaves the bounds as they were.
      if (map.dbm[i] < e.minimumDbm[i]) e.minimumDbm[i] = map.dbm[i];
      if (map.dbm[i] > e.maximumDbm[i]) e.maximumDbm[i] = map.dbm[i];
    }
  }
  return e;
}

}  // namespace pelk
