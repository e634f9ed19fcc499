#pragma once
// The manifest of the presentation campaign ("capture-manifest.json" of its folder): the scenes
// in the order they are opened, each with what is selected, the one window shown, whether the 2D
// field plays and the exploration study that runs on it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelk {

// The exploration study a scene runs, by the manifest's number: the studies keep the numbers of
// their kinds, and the comparison runs the "before" capture, then the "after" one.
enum class PresentationStudy : int32_t {
  none = 0,
  routeWalk = 3,
  materialScenarios = 4,
  routerPlacement = 5,
  roomReport = 6,
  comparison = 12,
};

struct PresentationScene {
  std::string file;    // a file name inside the campaign's "scenes" folder
  std::string select;  // "", "door", "wall", "furniture", "emitter" or "receiver"
  std::string ui;      // "", "scene", "library", "paths", "render" or "tracing"
  bool field = false;
  PresentationStudy job = PresentationStudy::none;
};

// Missing members take their defaults; a member of the wrong type is the JSON library's error;
// a file that is not a plain name of a project file, an unknown selection, window or study is
// refused with a sentence naming it.
std::vector<PresentationScene> presentationScenes(const nlohmann::json& manifest);

// The manifest file of the campaign folder, read within a size limit.
std::vector<PresentationScene> readPresentationManifest(const std::filesystem::path& folder);

}  // namespace pelk
