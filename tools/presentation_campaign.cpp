#include "app/app_project_commands.hpp"
#include "app/app_samples.hpp"
#include "presentation_campaign.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "files/sample_catalog.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A campaign scene: the sample it is made of and its manifest entry. Between them the scenes
// select each kind of element, show each of the five windows, play the field once, run each
// exploration study and show one local field ("15-").
struct CampaignScene {
  const char* sample;
  json entry;
};

std::vector<CampaignScene> campaignScenes() {
  return {
      {"01-apartment",
       {{"file", "01-apartment-comparison.pelk"}, {"select", "emitter"}, {"ui", "scene"},
        {"job", 12}}},
      {"07-walk-the-flat",
       {{"file", "02-walk-the-flat.pelk"}, {"select", "receiver"}, {"ui", "paths"}, {"job", 3}}},
      {"05-partition-uncertainty",
       {{"file", "03-partition-uncertainty.pelk"}, {"select", "wall"}, {"ui", "render"},
        {"field", false}, {"job", 4}}},
      {"06-router-hallway",
       {{"file", "04-router-hallway.pelk"}, {"select", "furniture"}, {"ui", "library"},
        {"job", 5}}},
      {"13-rooms-of-a-flat",
       {{"file", "05-rooms-of-a-flat.pelk"}, {"select", "door"}, {"ui", "tracing"}, {"job", 6}}},
      {"09-wave-reflection", {{"file", "06-wave-reflection.pelk"}, {"field", true}}},
      {"27-local-field-router", {{"file", "15-local-field-router.pelk"}}},
  };
}

int32_t sampleIndex(const App& app, const std::string& id) {
  const std::vector<SampleInfo>& samples = app.sampleLibrary.samples;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i].id == id) return int32_t(i);
  throw std::runtime_error("The showcase has no sample " + id);
}

}  // namespace

void writePresentationCampaign(const fs::path& showcase, const fs::path& folder) {
  // An App without a graphics device opens and saves projects as the program does.
  const auto app = std::make_unique<App>();
  app->sampleLibrary.samples = loadSampleCatalog(showcase);
  fs::create_directories(folder / "scenes");
  json manifest = json::array();
  for (const CampaignScene& scene : campaignScenes()) {
    if (!openSample(*app, sampleIndex(*app, scene.sample)))
      throw std::runtime_error(app->sampleLibrary.sampleError);
    const fs::path target = folder / "scenes" / scene.entry.at("file").get<std::string>();
    fs::remove(target);  // so that the save keeps no ".bak" copy
    saveProjectTo(*app, target);
    manifest.push_back(scene.entry);
  }
  std::ofstream out(folder / "capture-manifest.json", std::ios::binary | std::ios::trunc);
  out << manifest.dump(2) << '\n';
  if (!out) throw std::runtime_error("Could not write the presentation manifest");
}

}  // namespace pelk
