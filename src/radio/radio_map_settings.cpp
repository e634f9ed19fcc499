/*
 * Checks the radio map settings, converts them to and from JSON, and works out the box and cell
 * counts of the map grid. Reading JSON doesn't check ranges, so a loaded object has to pass
 * isValid before its values are relied on. The grid comes from collecting plan points and heights
 * in a BoxBuilder, widening the plan sides, and sharing out cells in proportion to the longest
 * side.
 */
#include "radio/radio_map_settings.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "model/furniture_geometry.hpp"
#include "radio/radio_map_settings_json.hpp"

namespace pelk {
namespace {

using nlohmann::json;

constexpr float kMapLowZ = 0.03f;
constexpr float kPlanMarginM = 0.15f;
constexpr float kNarrowExtentM = 1.0f;
constexpr float kNarrowMarginM = 0.5f;
constexpr float kEmitterHeadroomM = 0.1f;
constexpr uint32_t kPreviewCells = 24;
// Cells along the longest side, indexed by quality, which must be checked as 0..3 first.
constexpr uint32_t kQualityCells[4] = {48, 80, 128, 192};
constexpr uint32_t kMinCells = 8;
constexpr uint32_t kMaxPlanCells = 192;
constexpr uint32_t kMaxLayerCells = 64;

bool finiteWithin(float x, float limit) { return std::isfinite(x) && std::fabs(x) <= limit; }

json writePair(glm::vec2 v) { return json::array({double(v.x), double(v.y)}); }

// An array shorter than two or a value that is no array makes at() throw; elements after the
// second are ignored.
glm::vec2 readPair(const json& value) {
  return {value.at(0).get<float>(), value.at(1).get<float>()};
}

// An absent key leaves the member as it was. A key that is present with null is not absent: get
// throws a type error.
template <typename T>
void readMember(const json& object, const char* key, T& member) {
  const auto found = object.find(key);
  if (found != object.end()) member = found->get<T>();
}

// Grows a box from points and heights. Set startHeight before the first add, because that call
// copies it into highZ.
struct BoxBuilder {
  RadioMapGrid grid;
  bool seen = false;
  float startHeight = 0.0f;

  void add(PlanPoint p) {
    // The first point sets both ends of each plan axis. Starting from the zeros in the grid would
    // pull the origin into every box.
    if (!seen) {
      grid.lowX = grid.highX = p.x;
      grid.lowY = grid.highY = p.y;
      grid.lowZ = kMapLowZ;
      grid.highZ = startHeight;
      seen = true;
      return;
    }
    grid.lowX = std::min(grid.lowX, p.x);
    grid.lowY = std::min(grid.lowY, p.y);
    grid.highX = std::max(grid.highX, p.x);
    grid.highY = std::max(grid.highY, p.y);
  }
  void raise(float z) {
    // A height without a point before it is dropped, so callers add an object's points first and
    // raise afterwards.
    if (seen) grid.highZ = std::max(grid.highZ, z);
  }
};

// Adds the margin and then widens a side that is still short. An extent of 0.6 m becomes 0.9 m,
// which is under 1 m, and so ends at 1.9 m; 0.8 m becomes 1.1 m and stays there. Even a single
// point gets a side of 1.3 m, so the later division has a longest side above zero.
void widen(float& low, float& high) {
  low -= kPlanMarginM;
  high += kPlanMarginM;
  if (high - low < kNarrowExtentM) {
    low -= kNarrowMarginM;
    high += kNarrowMarginM;
  }
}

// Gives a side its share of the cells, rounded up and kept within limits. For a box of 10 x 6 x
// 2.5 m at 80 cells the sides get 80, 48 and 20. In the 24-cell preview they get 24, 15 and 8, the
// last raised from 6, so cells need not be cubes.
uint32_t cellCount(float extent, float cellsOnLongest, float longest, uint32_t maxCells) {
  const float cells = std::ceil(extent * cellsOnLongest / longest);
  return std::clamp(static_cast<uint32_t>(std::max(cells, 0.0f)), kMinCells, maxCells);
}

}  // namespace

bool RadioMapSettings::isValid() const {
  // The cast turns a negative quality into a huge number, so one comparison rejects both ends.
  // Display needs its check because JSON can put any integer into the enum.
  if (static_cast<uint32_t>(quality) > 3u || display < RadioMapDisplay::fullMap ||
      display > RadioMapDisplay::coverageBoundary)
    return false;
  if (verticalSamples != 0 && (verticalSamples < 8 || verticalSamples > 128)) return false;
  if (!std::isfinite(opacity) || opacity < 0.0f || opacity > 1.0f) return false;
  for (float level : {minimumDbm, thresholdDbm}) {
    if (!std::isfinite(level) || level < -120.0f || level > 40.0f) return false;
  }
  // The corners must be finite and in range even while the region is off; only the size test below
  // depends on the flag.
  for (float c : {focusLow.x, focusLow.y, focusHigh.x, focusHigh.y}) {
    if (!finiteWithin(c, 10000.0f)) return false;
  }
  // This also rejects swapped corners, whose difference is negative.
  if (focusRegion &&
      (focusHigh.x - focusLow.x < 0.05f || focusHigh.y - focusLow.y < 0.05f)) {
    return false;
  }
  return true;
}

json radioMapSettingsToJson(const RadioMapSettings& s) {
  return json{{"quality", s.quality},
              {"opacity", double(s.opacity)},
              {"minimumDbm", double(s.minimumDbm)},
              {"paused", s.paused},
              {"adaptive", s.adaptive},
              {"verticalSamples", s.verticalSamples},
              {"focusRegion", s.focusRegion},
              {"focusLow", writePair(s.focusLow)},
              {"focusHigh", writePair(s.focusHigh)},
              {"display", int32_t(s.display)},
              {"thresholdDbm", double(s.thresholdDbm)}};
}

RadioMapSettings radioMapSettingsFromJson(const json& value) {
  // Without this check an array or number would pass as all defaults, since find on a value that
  // is no object returns end().
  if (!value.is_object()) {
    throw json::type_error::create(
        302, std::string("type must be object, but is ") + value.type_name(), &value);
  }
  RadioMapSettings s;
  readMember(value, "quality", s.quality);
  readMember(value, "opacity", s.opacity);
  readMember(value, "minimumDbm", s.minimumDbm);
  readMember(value, "paused", s.paused);
  readMember(value, "adaptive", s.adaptive);
  readMember(value, "verticalSamples", s.verticalSamples);
  readMember(value, "focusRegion", s.focusRegion);
  if (const auto low = value.find("focusLow"); low != value.end()) s.focusLow = readPair(*low);
  if (const auto high = value.find("focusHigh"); high != value.end()) {
    s.focusHigh = readPair(*high);
  }
  // Takes any integer, listed in the enum or not; isValid rejects the others.
  readMember(value, "display", s.display);
  readMember(value, "thresholdDbm", s.thresholdDbm);
  return s;
}

RadioMapGrid radioMapBounds(const Project& project, int32_t quality, bool preview) {
  if (static_cast<uint32_t>(quality) > 3u) {
    throw std::invalid_argument("Invalid radio map quality");
  }
  BoxBuilder box;
  // The floor of 0.1 m keeps the top above kMapLowZ, so the box has height even with a zero
  // surface height.
  box.startHeight = std::max(project.surfaceHeight, 0.1f);
  for (const Wall& wall : project.walls) {
    box.add(wall.a);
    box.add(wall.b);
    box.raise(wall.height);
  }
  for (const FurnitureObject& object : project.furniture) {
    for (PlanPoint corner : footprint(object)) box.add(corner);
    box.raise(object.elevation + object.height);
  }
  for (int32_t i = 0; i < project.emitterCount(); ++i) {
    const Source& source = project.emitter(i);
    box.add(source.pos);
    box.raise(source.height + kEmitterHeadroomM);
  }
  RadioMapGrid grid = box.grid;
  // With no walls, furniture or emitters a fixed box stands in. It is widened like the others, so
  // its plan sides end up at 2.3 m.
  if (!box.seen)
    grid = RadioMapGrid{.lowX = -1.0f,
                        .lowY = -1.0f,
                        .lowZ = kMapLowZ,
                        .highX = 1.0f,
                        .highY = 1.0f,
                        .highZ = 2.5f};
  widen(grid.lowX, grid.highX);
  widen(grid.lowY, grid.highY);

  const float f = static_cast<float>(preview ? kPreviewCells : kQualityCells[quality]);
  const float dx = grid.highX - grid.lowX;
  const float dy = grid.highY - grid.lowY;
  const float dz = grid.highZ - grid.lowZ;
  // Height competes too: in a tall, narrow box the vertical side sets the cell size, though the
  // layers still stop at kMaxLayerCells.
  const float longest = std::max({dx, dy, dz});
  grid.cellsX = cellCount(dx, f, longest, kMaxPlanCells);
  grid.cellsY = cellCount(dy, f, longest, kMaxPlanCells);
  grid.cellsZ = cellCount(dz, f, longest, kMaxLayerCells);
  return grid;
}

}  // namespace pelk
