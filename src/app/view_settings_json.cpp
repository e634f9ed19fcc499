/*
 * Converts the display settings to JSON objects and back. Writer and reader are matched by key
 * text alone, so a new member needs the same key in both, or it is lost on a round trip. The
 * rendering, field and radio map settings are nested objects with their own converters. Reading
 * starts from a default-constructed value and replaces members from the JSON; `selectedId`, `fade`
 * and `colorIndex` are in neither direction and come back as their defaults.
 */
#include "app/view_settings_json.hpp"

#include "files/json_members.hpp"
#include "files/settings_json.hpp"
#include "radio/radio_map_settings_json.hpp"

namespace pelk {

using nlohmann::json;
using json_members::readMember;
using json_members::requireObject;
using json_members::write;

namespace {

// Written as two points; four plain numbers are read as well, since files of both forms exist.
std::array<glm::vec2, 2> readProbePoints(const json& value) {
  // The first element tells the forms apart: [[4, 4], [7, 4]] starts with an array, [4, 4, 7, 4]
  // with a number. A list too short for its form makes `at` throw, and elements beyond those
  // needed are ignored.
  if (value.at(0).is_array()) {
    std::array<glm::vec2, 2> points;
    json_members::read(value.at(0), points[0]);
    json_members::read(value.at(1), points[1]);
    return points;
  }
  glm::vec2 a, b;
  // Each pair is wrapped as an array of its own so that both forms go through the same point
  // reader: [4, 4, 7, 4] becomes (4, 4) and (7, 4).
  json_members::read(json::array({value.at(0), value.at(1)}), a);
  json_members::read(json::array({value.at(2), value.at(3)}), b);
  return {a, b};
}

}  // namespace

json renderingSettingsToJson(const RenderingSettings& s) {
  // The JSON library makes an object of a brace list only when each entry is a pair that starts
  // with a string; one entry of another shape would turn the whole result into an array.
  return {{"lowerFrontWalls", s.lowerFrontWalls}, {"materials", s.materials},
          {"style", write(s.style)},              {"depth", write(s.depth)},
          {"section", write(s.section)},          {"sectionPosition", write(s.sectionPosition)}};
}

RenderingSettings renderingSettingsFromJson(const json& value) {
  // The object check is made here, so the caller can hand over the nested value as it found it.
  const json& o = requireObject(value);
  RenderingSettings s;
  readMember(o, "lowerFrontWalls", s.lowerFrontWalls);
  readMember(o, "materials", s.materials);
  readMember(o, "style", s.style);
  readMember(o, "depth", s.depth);
  readMember(o, "section", s.section);
  readMember(o, "sectionPosition", s.sectionPosition);
  return s;
}

json viewSettingsToJson(const ViewSettings& s) {
  // Floats, enums and points go through `write`, while bools and plain integers are stored
  // directly. The order of the entries does not matter, since nlohmann::json keeps its keys
  // sorted.
  return {{"rendering", renderingSettingsToJson(s.rendering)},
          {"heightSlice", s.heightSlice},
          {"sliceHeight", write(s.sliceHeight)},
          {"revealInterior", s.revealInterior},
          {"scenePalette", write(s.scenePalette)},
          {"field", s.field},
          {"fieldSettings", fieldSettingsToJson(s.fieldSettings)},
          {"probes", s.probes},
          {"secondProbe", s.secondProbe},
          {"probePoints", json::array({write(s.probePoints[0]), write(s.probePoints[1])})},
          {"visible", s.visible},
          {"reflected", s.reflected},
          {"cutaway", s.cutaway},
          {"ambient", s.ambient},
          {"bands", s.bands},
          {"clean", s.clean},
          {"repeat", s.repeat},
          {"contacts", s.contacts},
          {"legend", s.legend},
          {"direct", s.direct},
          {"isolate", s.isolate},
          {"inspect", s.inspect},
          {"pathLimit", s.pathLimit},
          {"coverageLowDbm", write(s.coverageLowDbm)},
          {"coverageHighDbm", write(s.coverageHighDbm)},
          {"minimumPathDbm", write(s.minimumPathDbm)},
          {"periodNs", write(s.periodNs)},
          {"density", write(s.density)},
          {"trailNs", write(s.trailNs)},
          {"pulseIntervalNs", write(s.pulseIntervalNs)},
          {"verticalSpacing", write(s.verticalSpacing)},
          {"particleSize", write(s.particleSize)},
          {"radioMap", s.radioMap},
          {"radioMapSettings", radioMapSettingsToJson(s.radioMapSettings)},
          {"architecturalVolume", s.architecturalVolume},
          {"volumeWaveSpacing", write(s.volumeWaveSpacing)},
          {"architecturalOpacity", write(s.architecturalOpacity)},
          {"architecturalDetail", s.architecturalDetail}};
}

ViewSettings viewSettingsFromJson(const json& value) {
  const json& o = requireObject(value);
  ViewSettings s;
  // A missing key leaves the nested defaults in place; a key that is present, even with null, goes
  // to the nested reader, whose result replaces the whole struct.
  if (const auto it = o.find("rendering"); it != o.end())
    s.rendering = renderingSettingsFromJson(*it);
  readMember(o, "heightSlice", s.heightSlice);
  readMember(o, "sliceHeight", s.sliceHeight);
  readMember(o, "revealInterior", s.revealInterior);
  readMember(o, "scenePalette", s.scenePalette);
  readMember(o, "field", s.field);
  readMember(o, "architecturalVolume", s.architecturalVolume);
  readMember(o, "radioMap", s.radioMap);
  // Here the object check is made at the call, unlike for the rendering settings, whose reader
  // makes it itself.
  if (const auto it = o.find("radioMapSettings"); it != o.end())
    s.radioMapSettings = radioMapSettingsFromJson(requireObject(*it));
  readMember(o, "volumeWaveSpacing", s.volumeWaveSpacing);
  readMember(o, "architecturalOpacity", s.architecturalOpacity);
  readMember(o, "architecturalDetail", s.architecturalDetail);
  if (const auto it = o.find("fieldSettings"); it != o.end())
    s.fieldSettings = fieldSettingsFromJson(*it);
  readMember(o, "probes", s.probes);
  readMember(o, "secondProbe", s.secondProbe);
  // Both points are replaced together; without the key they stay at (4, 4) and (7, 4).
  if (const auto it = o.find("probePoints"); it != o.end()) s.probePoints = readProbePoints(*it);
  readMember(o, "visible", s.visible);
  readMember(o, "reflected", s.reflected);
  readMember(o, "cutaway", s.cutaway);
  readMember(o, "ambient", s.ambient);
  readMember(o, "bands", s.bands);
  readMember(o, "clean", s.clean);
  readMember(o, "repeat", s.repeat);
  readMember(o, "contacts", s.contacts);
  readMember(o, "legend", s.legend);
  readMember(o, "direct", s.direct);
  readMember(o, "isolate", s.isolate);
  readMember(o, "inspect", s.inspect);
  readMember(o, "pathLimit", s.pathLimit);
  readMember(o, "coverageLowDbm", s.coverageLowDbm);
  readMember(o, "coverageHighDbm", s.coverageHighDbm);
  readMember(o, "minimumPathDbm", s.minimumPathDbm);
  readMember(o, "periodNs", s.periodNs);
  // The stored number is the particle multiple itself, starting at 1, not a list position;
  // `densityFactor` limits it to 1..3 again where the multiple is taken.
  readMember(o, "density", s.density);
  readMember(o, "particleSize", s.particleSize);
  readMember(o, "verticalSpacing", s.verticalSpacing);
  readMember(o, "trailNs", s.trailNs);
  readMember(o, "pulseIntervalNs", s.pulseIntervalNs);
  return s;
}

}  // namespace pelk
