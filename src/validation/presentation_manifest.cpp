/*
 * Turns the campaign's JSON list into checked scene records. The folder entry point reads the
 * file's bytes under a size cap, parses them and passes the value to the list entry point, which
 * converts one entry at a time through a single helper. The first bad entry throws, so a caller
 * gets the whole list in its order or nothing. No state is kept between calls.
 */
#include "validation/presentation_manifest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// 1 MiB, the most that is read from the file.
constexpr std::size_t kMaxManifestBytes = 1u << 20;
constexpr std::array<std::string_view, 5> kSelections = {"door", "wall", "furniture", "emitter",
                                                         "receiver"};
constexpr std::array<std::string_view, 5> kWindows = {"scene", "library", "paths", "render",
                                                      "tracing"};
// The accepted numbers have gaps (0, 3 to 6, 12), so they are listed instead of tested as a range.
constexpr std::array<PresentationStudy, 6> kJobs = {PresentationStudy::none,
                                                    PresentationStudy::routeWalk,
                                                    PresentationStudy::materialScenarios,
                                                    PresentationStudy::routerPlacement,
                                                    PresentationStudy::roomReport,
                                                    PresentationStudy::comparison};

// T is deduced from both arguments, which is why callers wrap a std::string in a string_view
// first.
template <typename T, std::size_t N>
bool oneOf(const std::array<T, N>& values, const T& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The scene is saved over itself: its name may not lead out of the scenes folder.
bool plainProjectName(const std::string& name) {
  const std::filesystem::path path(name);
  // A path equals its own filename only without a folder or root part. ".pelk" alone is refused
  // too, since a name that is just a leading dot and letters has no extension.
  return !name.empty() && name.find('/') == std::string::npos && path.filename() == path &&
         path.extension() == ".pelk";
}

PresentationScene sceneFrom(const json& entry) {
  PresentationScene scene;
  // The one required member: at() throws when it is missing, while value() below falls back to a
  // default.
  entry.at("file").get_to(scene.file);
  scene.select = entry.value("select", std::string());
  scene.ui = entry.value("ui", std::string());
  scene.field = entry.value("field", false);
  // The cast takes any integer, so 1 becomes a value without a name here and is refused by the
  // kJobs test below.
  scene.job = PresentationStudy(entry.value("job", 0));
  if (!plainProjectName(scene.file))
    throw std::runtime_error(fmt::format("Invalid presentation scene file \"{}\"", scene.file));
  if (!scene.select.empty() && !oneOf(kSelections, std::string_view(scene.select)))
    throw std::runtime_error(fmt::format("Unknown presentation selection \"{}\"", scene.select));
  if (!scene.ui.empty() && !oneOf(kWindows, std::string_view(scene.ui)))
    throw std::runtime_error(fmt::format("Unknown presentation window \"{}\"", scene.ui));
  if (!oneOf(kJobs, scene.job))
    throw std::runtime_error(fmt::format("Unknown presentation study {}", int32_t(scene.job)));
  return scene;
}

}  // namespace

std::vector<PresentationScene> presentationScenes(const json& manifest) {
  if (!manifest.is_array()) throw std::runtime_error("The presentation manifest is not a list");
  std::vector<PresentationScene> scenes;
  for (const json& entry : manifest) scenes.push_back(sceneFrom(entry));
  return scenes;
}

std::vector<PresentationScene> readPresentationManifest(const std::filesystem::path& folder) {
  JsonInputRules rules;
  // 64 times 1 MiB, which is 64 MiB.
  rules.maxValueBytes = 64u * kMaxManifestBytes;
  return presentationScenes(
      parseJsonInput(readFileBytes(folder / "capture-manifest.json", kMaxManifestBytes), rules));
}

}  // namespace pelk
