/*
 * Converts a Project to its canonical JSON text and back. Writing validates the project, applies
 * the reader's extra limits, builds a whole tree and dumps it only if every number is finite.
 * Reading checks format and version, fills a new Project in which later members overwrite earlier
 * defaults, and validates it as the last step. Both directions share the limit checks for locked
 * elements, and projectInputRules bounds the parse that comes before the reader. A new top-level
 * member needs a writer, a reader and an entry in kReadMembers.
 */
#include "files/project_json.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "files/element_json.hpp"
#include "files/nested_json.hpp"
#include "model/json_numbers.hpp"
#include "platform/sysinfo.hpp"
#include "profiling/profile_counters.hpp"
#include "studies/project_validation.hpp"

namespace pelk {

using nlohmann::json;
using namespace json_numbers;

namespace {

// The current receiver is stored outside the "receivers" list, so the list may hold one fewer than
// the project's maximum.
constexpr std::size_t kMaxFileExtraReceivers = kMaxReceivers - 1;
constexpr int32_t kFirstVersionWithEmitters = 2;
constexpr int32_t kFirstVersionWithLayers = 3;
// From this version on an empty "emitters" list is valid; in versions 2 to 24 it is refused.
constexpr int32_t kFirstVersionWithoutEmitters = 25;

// Every top-level member the reader below reads; the others are never built.
constexpr std::string_view kReadMembers[] = {
    "format", "version", "hasReceiver", "name", "imperial", "lockedElements", "notes",
    "dimensions", "grid", "reflections", "horizontalSurfaces", "source", "probe", "receiverId",
    "receiverName", "receivers", "polarizedAntennas", "coherentPaths", "rfClutter",
    "receiverHalfWaveDipole", "receiverEfficiency", "receiverFeedLossDb", "receiverPort",
    "receiverOrientation", "emitters", "activeEmitter", "emitterView", "walls", "openings",
    "furniture"};

[[noreturn]] void fail(const char* sentence) { throw std::runtime_error(sentence); }

json receiverToJson(const Receiver& receiver) {
  return json{{"id", receiver.id},
              {"name", receiver.name},
              {"pos", json::array({writeFloat(receiver.position.x), writeFloat(receiver.position.y),
                                   writeFloat(receiver.position.z)})},
              {"orientation", json::array({writeFloat(receiver.azimuth),
                                           writeFloat(receiver.elevation)})},
              {"dipole", receiver.halfWaveDipole},
              {"efficiency", writeFloat(receiver.efficiency)},
              {"loss", writeFloat(receiver.lossDb)},
              {"port", portToJson(receiver.port)}};
}

// Every member is required here: at() throws when one is missing, and the whole load fails with
// it.
Receiver receiverFromJson(const json& value) {
  Receiver receiver;
  receiver.id = value.at("id").get<std::string>();
  receiver.name = value.at("name").get<std::string>();
  const json& pos = value.at("pos");
  receiver.position = {readFloat(pos.at(0)), readFloat(pos.at(1)), readFloat(pos.at(2))};
  const json& orientation = value.at("orientation");
  receiver.azimuth = readFloat(orientation.at(0));
  receiver.elevation = readFloat(orientation.at(1));
  receiver.halfWaveDipole = value.at("dipole").get<bool>();
  receiver.efficiency = readFloat(value.at("efficiency"));
  receiver.lossDb = readFloat(value.at("loss"));
  receiver.port = portFromJson(value.at("port"));
  return receiver;
}

// Writes all members whatever their values, with null for an absent pattern or region, which the
// matching readers turn back into none.
json emitterToJson(const Source& source) {
  return json{
      {"id", source.id},
      {"name", source.name},
      {"pos", writePoint(source.pos)},
      {"height", writeFloat(source.height)},
      {"power", writeFloat(source.power)},
      {"frequency", writeFloat(source.frequency)},
      {"enabled", source.enabled},
      {"visible", source.visible},
      {"color", source.color},
      {"fieldPhase", writeFloat(source.fieldPhase)},
      {"fieldPulseCycles", writeFloat(source.fieldPulseCycles)},
      {"lineCurrentAmp", writeFloat(source.lineCurrentAmp)},
      {"halfWaveDipole", source.halfWaveDipole},
      {"radiationEfficiency", writeFloat(source.radiationEfficiency)},
      {"feedLossDb", writeFloat(source.feedLossDb)},
      {"port", portToJson(source.port)},
      {"antennaAzimuth", writeFloat(source.antennaAzimuth)},
      {"antennaElevation", writeFloat(source.antennaElevation)},
      {"radiationPattern",
       source.radiationPattern ? antennaPatternToJson(*source.radiationPattern) : json(nullptr)},
      {"localRegion",
       source.localRegion ? hybridRegionToJson(*source.localRegion) : json(nullptr)}};
}

// The members up to "color" must be present. Those read through readOptional may be missing from a
// file, and then keep the value a new Source starts with.
Source emitterFromJson(const json& value) {
  Source source;
  source.id = value.at("id").get<std::string>();
  source.name = value.at("name").get<std::string>();
  source.pos = readPoint(value.at("pos"));
  source.height = readFloat(value.at("height"));
  source.power = readFloat(value.at("power"));
  source.frequency = readFloat(value.at("frequency"));
  source.enabled = value.at("enabled").get<bool>();
  source.visible = value.at("visible").get<bool>();
  source.color = readInt32(value.at("color"));
  readOptional(value, "fieldPhase", [&](const json& v) { source.fieldPhase = readFloat(v); });
  readOptional(value, "fieldPulseCycles",
               [&](const json& v) { source.fieldPulseCycles = readFloat(v); });
  readOptional(value, "lineCurrentAmp", [&](const json& v) { source.lineCurrentAmp = readFloat(v); });
  readOptional(value, "halfWaveDipole",
               [&](const json& v) { source.halfWaveDipole = v.get<bool>(); });
  readOptional(value, "radiationEfficiency",
               [&](const json& v) { source.radiationEfficiency = readFloat(v); });
  readOptional(value, "feedLossDb", [&](const json& v) { source.feedLossDb = readFloat(v); });
  readOptional(value, "port", [&](const json& v) { source.port = portFromJson(v); });
  readOptional(value, "antennaAzimuth", [&](const json& v) { source.antennaAzimuth = readFloat(v); });
  readOptional(value, "antennaElevation",
               [&](const json& v) { source.antennaElevation = readFloat(v); });
  readOptional(value, "radiationPattern",
               [&](const json& v) { source.radiationPattern = antennaPatternFromJson(v); });
  readOptional(value, "localRegion",
               [&](const json& v) { source.localRegion = hybridRegionFromJson(v); });
  return source;
}

// The emitter of version 1 files and the starting point of every later one.
Source legacyEmitter(const json& values) {
  // The array holds x, y, height, power and frequency in this order, the same order in which
  // projectToJson writes "source".
  Source source;
  source.pos = {readFloat(values.at(0)), readFloat(values.at(1))};
  source.height = readFloat(values.at(2));
  source.power = readFloat(values.at(3));
  source.frequency = readFloat(values.at(4));
  return source;
}

json surfacesToJson(const Project& project) {
  return json{{"enabled", project.horizontalSurfaces},
              {"min", writePoint(project.surfaceMin)},
              {"max", writePoint(project.surfaceMax)},
              {"height", writeFloat(project.surfaceHeight)},
              {"floorMaterial", project.floorMaterial},
              {"ceilingMaterial", project.ceilingMaterial}};
}

void surfacesFromJson(const json& value, Project& project) {
  project.horizontalSurfaces = value.at("enabled").get<bool>();
  project.surfaceMin = readPoint(value.at("min"));
  project.surfaceMax = readPoint(value.at("max"));
  project.surfaceHeight = readFloat(value.at("height"));
  project.floorMaterial = readInt32(value.at("floorMaterial"));
  project.ceilingMaterial = readInt32(value.at("ceilingMaterial"));
}

// Used by both the reader and the writer, so that a list which can be saved can also be loaded.
// The length counts bytes, not characters: an identity of 256 bytes passes and one of 257 is
// refused.
void checkLockedElements(const std::vector<std::string>& ids) {
  if (ids.size() > kMaxLockedElements) fail("Too many locked elements.");
  for (const std::string& id : ids)
    if (id.size() > kMaxLockedElementBytes) fail("Invalid locked element identity.");
}

// The dump writes a non-finite number as null, which no reader accepts as a number.
bool allNumbersFinite(const json& value) {
  switch (value.type()) {
    // Only floating-point values can be infinite or NaN; integers, strings, booleans and null pass
    // through the default case.
    case json::value_t::number_float:
      return std::isfinite(value.get<double>());
    case json::value_t::array:
    case json::value_t::object:
      // Iterating over an object visits its member values, so one loop serves arrays and objects
      // alike.
      for (const json& child : value)
        if (!allNumbersFinite(child)) return false;
      return true;
    default:
      return true;
  }
}

// The limits the reader applies beyond the project rules.
void checkReaderLimits(const Project& project) {
  // Runs before anything is built, so a project that breaks one of these limits fails on saving
  // with a clear sentence instead of producing a file that cannot be opened.
  checkLockedElements(project.lockedElements);
  if (project.extraReceivers.size() > kMaxFileExtraReceivers)
    fail("Too many receivers (maximum 256).");
  if (project.emitterCount() > kMaxEmitters) fail("Invalid emitter count.");
  for (const Wall& wall : project.walls) {
    if (wall.layers.size() > kMaxFileWallLayers) fail("Invalid wall layer count.");
    if (wall.assemblyPriority < 1 || wall.assemblyPriority > 100)
      fail("Wall junction priority must be an integer between 1 and 100.");
  }
}

}  // namespace

std::string projectToJson(const Project& project) {
  ProfileScope scope(kProfileProjectSerialization);
  // Validation comes first because the code below reads the project without checks of its own.
  validateProject(project);
  checkReaderLimits(project);

  // The library keeps object members sorted by name, so the order of the assignments below does
  // not affect the text. saveProjectFile relies on that sorting: "walls" is the last name here and
  // still sorts before "workspace".
  json doc = json::object();
  doc["format"] = "Pelk";
  doc["version"] = kProjectFileVersion;
  doc["receiverId"] = project.currentReceiver.id;
  doc["receiverName"] = project.currentReceiver.name;
  json receivers = json::array();
  for (const Receiver& receiver : project.extraReceivers) receivers.push_back(receiverToJson(receiver));
  doc["receivers"] = std::move(receivers);
  doc["hasReceiver"] = project.hasReceiver;
  doc["imperial"] = project.imperial;
  doc["lockedElements"] = project.lockedElements;

  json notes = json::array();
  for (const PlanNote& note : project.notes)
    notes.push_back(json{{"id", note.id}, {"text", note.text}, {"pos", writePoint(note.pos)},
                         {"room", note.room}});
  doc["notes"] = std::move(notes);
  json dimensions = json::array();
  for (const PlanDimension& dimension : project.dimensions)
    dimensions.push_back(json{{"id", dimension.id}, {"a", writePoint(dimension.a)},
                              {"b", writePoint(dimension.b)},
                              {"offset", writeFloat(dimension.offset)}});
  doc["dimensions"] = std::move(dimensions);

  doc["activeEmitter"] = project.activeEmitter;
  doc["emitterView"] = int32_t(project.emitterView);
  json emitters = json::array();
  // Index 0 has to be the primary source, because the reader puts the first entry into
  // primarySource and the others into extraSources.
  for (int32_t i = 0; i < project.emitterCount(); ++i)
    emitters.push_back(emitterToJson(project.emitter(i)));
  doc["emitters"] = std::move(emitters);

  const Receiver& current = project.currentReceiver;
  doc["name"] = project.name;
  doc["reflections"] = project.reflections;
  doc["polarizedAntennas"] = project.polarizedAntennas;
  doc["coherentPaths"] = project.coherentPaths;
  doc["rfClutter"] = project.rfClutter;
  doc["receiverHalfWaveDipole"] = current.halfWaveDipole;
  doc["receiverEfficiency"] = writeFloat(current.efficiency);
  doc["receiverFeedLossDb"] = writeFloat(current.lossDb);
  doc["receiverPort"] = portToJson(current.port);
  doc["receiverOrientation"] = json::array({writeFloat(current.azimuth), writeFloat(current.elevation)});
  doc["horizontalSurfaces"] = surfacesToJson(project);
  doc["grid"] = writeFloat(project.grid);

  const Source& primary = project.primarySource;
  // Written even though "emitters" holds the same emitter in full, because the reader requires
  // "source" in files of every version.
  doc["source"] = json::array({writeFloat(primary.pos.x), writeFloat(primary.pos.y),
                               writeFloat(primary.height), writeFloat(primary.power),
                               writeFloat(primary.frequency)});
  // The only place that holds the current receiver's position; its name, orientation and other
  // settings are separate top-level members.
  doc["probe"] = json::array({writeFloat(current.position.x), writeFloat(current.position.y),
                              writeFloat(current.position.z)});

  doc["walls"] = wallsToJson(project.walls);
  doc["openings"] = openingsToJson(project.openings);
  doc["furniture"] = furnitureToJson(project.furniture);

  // Has to run on the tree: once dumped, a NaN would be a plain null and could no longer be told
  // from an intended one.
  if (!allNumbersFinite(doc)) fail("Project values must be finite numbers.");
  // Without arguments dump() gives compact text, and it throws if a string is not valid UTF-8.
  return doc.dump();
}

// Callers pass the length of the text, so the memory allowance grows with it, and may add further
// rules to the result, as readProjectDocument does.
JsonInputRules projectInputRules(std::size_t textBytes, bool withWorkspace) {
  // A valid project's largest parts (embedded patterns, the workspace's texts and coverages)
  // take a few times their text; only hostile shapes need more.
  constexpr std::uint64_t kValueBytesPerTextByte = 4;
  constexpr std::uint64_t kValueBytesBeyond = 64ull << 20;
  JsonInputRules rules;
  rules.maxDepth = kMaxProjectJsonDepth;
  rules.depthMessage = "Project file nesting is too deep.";
  // A text of 1 MiB may take 64 + 4 = 68 MiB as values, and one of 256 MiB may take 64 + 1024 =
  // 1088 MiB.
  rules.maxValueBytes = kValueBytesBeyond + kValueBytesPerTextByte * textBytes;
  // Never more than half of what the machine has free (not worth asking for small texts).
  if (rules.maxValueBytes > 2 * kValueBytesBeyond) {
    // A result of zero leaves the allowance as computed, since halving it would refuse every text.
    // With 1 GiB available, the 1088 MiB of the largest text drop to 512 MiB.
    if (const std::uint64_t available = systemMemory().availableBytes; available > 0)
      rules.maxValueBytes = std::min(rules.maxValueBytes, available / 2);
  }
  rules.memoryMessage = "Project file is too large.";
  // A member missing from this list never reaches the reader, which would then treat it as absent
  // from the file.
  rules.keptMembers.assign(std::begin(kReadMembers), std::end(kReadMembers));
  if (withWorkspace) rules.keptMembers.push_back("workspace");
  return rules;
}

Project projectFromJson(const std::string& text) {
  return projectFromJson(parseJsonInput(text, projectInputRules(text.size(), false)));
}

// Fills a local project and returns it only after validation, so a failure at any point leaves the
// caller with an exception and no partial result.
Project projectFromJson(const json& doc) {
  if (doc.at("format") != "Pelk") fail("Unsupported project format/version.");
  const json& versionValue = doc.at("version");
  int32_t version = 0;
  // Compares by value instead of converting: 2.0 matches version 2, while 2.5, the string "2", 0
  // and 28 match nothing, leave version at 0 and are refused.
  for (int32_t v = 1; v <= kProjectFileVersion && version == 0; ++v)
    if (versionValue == json(v)) version = v;
  if (version == 0) fail("Unsupported project format/version.");

  Project project;
  readOptional(doc, "hasReceiver", [&](const json& v) { project.hasReceiver = v.get<bool>(); });
  // Stands only when the file has no "name"; the assignment must come before the optional read.
  project.name = "Imported project";
  readOptional(doc, "name", [&](const json& v) { project.name = v.get<std::string>(); });
  readOptional(doc, "imperial", [&](const json& v) { project.imperial = v.get<bool>(); });
  readOptional(doc, "lockedElements", [&](const json& v) {
    project.lockedElements = v.get<std::vector<std::string>>();
    checkLockedElements(project.lockedElements);
  });

  readOptional(doc, "notes", [&](const json& v) {
    for (const json& entry : requireArray(v)) {
      PlanNote note;
      note.id = entry.at("id").get<std::string>();
      note.text = entry.at("text").get<std::string>();
      note.pos = readPoint(entry.at("pos"));
      note.room = entry.at("room").get<bool>();
      project.notes.push_back(std::move(note));
    }
  });
  readOptional(doc, "dimensions", [&](const json& v) {
    for (const json& entry : requireArray(v)) {
      PlanDimension dimension;
      dimension.id = entry.at("id").get<std::string>();
      dimension.a = readPoint(entry.at("a"));
      dimension.b = readPoint(entry.at("b"));
      dimension.offset = readFloat(entry.at("offset"));
      project.dimensions.push_back(std::move(dimension));
    }
  });

  project.grid = readFloat(doc.at("grid"));
  // Set explicitly so that a file without "reflections" loads with them off, whatever a new
  // Project starts with.
  project.reflections = false;
  readOptional(doc, "reflections", [&](const json& v) { project.reflections = v.get<bool>(); });
  readOptional(doc, "horizontalSurfaces", [&](const json& v) { surfacesFromJson(v, project); });

  // Both arrays are required in every version, even where "emitters" later replaces what "source"
  // gave.
  const json& sourceValues = doc.at("source");
  const json& probe = doc.at("probe");
  // Version 1 files keep this emitter. For later versions it is only a start: the first entry of
  // "emitters" replaces it whole, and with an empty list its values remain but it is switched off.
  project.primarySource = legacyEmitter(sourceValues);
  project.currentReceiver = Receiver{};
  project.currentReceiver.position = {readFloat(probe.at(0)), readFloat(probe.at(1)),
                                      readFloat(probe.at(2))};
  readOptional(doc, "receiverId",
               [&](const json& v) { project.currentReceiver.id = v.get<std::string>(); });
  readOptional(doc, "receiverName",
               [&](const json& v) { project.currentReceiver.name = v.get<std::string>(); });

  readOptional(doc, "receivers", [&](const json& v) {
    // The count is checked before any receiver is built, so an oversized list costs no conversion
    // work.
    if (!v.is_array() || v.size() > kMaxFileExtraReceivers) fail("Too many receivers (maximum 256).");
    for (const json& entry : v) project.extraReceivers.push_back(receiverFromJson(entry));
  });

  // The settings below belong to the current receiver, which is not part of "receivers" and has
  // its members at the top level of the document.
  Receiver& current = project.currentReceiver;
  readOptional(doc, "polarizedAntennas",
               [&](const json& v) { project.polarizedAntennas = v.get<bool>(); });
  readOptional(doc, "coherentPaths", [&](const json& v) { project.coherentPaths = v.get<bool>(); });
  readOptional(doc, "rfClutter", [&](const json& v) { project.rfClutter = v.get<bool>(); });
  readOptional(doc, "receiverHalfWaveDipole",
               [&](const json& v) { current.halfWaveDipole = v.get<bool>(); });
  readOptional(doc, "receiverEfficiency", [&](const json& v) { current.efficiency = readFloat(v); });
  readOptional(doc, "receiverFeedLossDb", [&](const json& v) { current.lossDb = readFloat(v); });
  readOptional(doc, "receiverPort", [&](const json& v) { current.port = portFromJson(v); });
  readOptional(doc, "receiverOrientation", [&](const json& v) {
    current.azimuth = readFloat(v.at(0));
    current.elevation = readFloat(v.at(1));
  });

  if (version >= kFirstVersionWithEmitters) {
    const json& emitters = doc.at("emitters");
    // The type is tested first because size() also answers for other JSON types: an object would
    // report its member count and a number would report 1.
    if (!emitters.is_array() || emitters.size() > static_cast<std::size_t>(kMaxEmitters) ||
        (emitters.empty() && version < kFirstVersionWithoutEmitters))
      fail("Invalid emitter count.");
    project.hasEmitter = !emitters.empty();
    // primarySource exists even in a project without emitters, so it is disabled and hidden here
    // in addition to hasEmitter being false.
    if (emitters.empty()) {
      project.primarySource.enabled = false;
      project.primarySource.visible = false;
    }
    for (std::size_t i = 0; i < emitters.size(); ++i) {
      Source source = emitterFromJson(emitters[i]);
      // With three entries, the first becomes primarySource and the other two go to extraSources
      // in file order, which keeps the positions that activeEmitter was saved with.
      if (i == 0)
        project.primarySource = std::move(source);
      else
        project.extraSources.push_back(std::move(source));
    }
    // Required from version 2 on; a version 1 file never gets here and keeps the values of a new
    // Project.
    project.activeEmitter = readInt32(doc.at("activeEmitter"));
    project.emitterView = EmitterView(readInt32(doc.at("emitterView")));
  }

  // The flag is false for versions 1 and 2, which predate wall layers.
  project.walls = wallsFromJson(doc.at("walls"), version >= kFirstVersionWithLayers);
  project.openings = openingsFromJson(doc.at("openings"));
  project.furniture = furnitureFromJson(doc.at("furniture"));

  // Comes last because the rules apply to the finished project, after legacy values and defaults
  // have been replaced.
  validateProject(project);
  return project;
}

}  // namespace pelk
