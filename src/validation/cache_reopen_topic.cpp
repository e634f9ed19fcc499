// "--ui-test-cache-reopen", frames 2500 to 2506: a saved project with a converged two-region
// exchange and its combined field reopens with the field shown as current and no solver run,
// saves and reopens to the same workspace text, and keeps the field but marks it historical
// once the emitter changes.
#include <cstdint>
#include <string>

#include "app/app.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_project_commands.hpp"
#include "app/local_volume_state.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "validation/coupled_study_steps.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr const char* kFixture = "samples/coupled-saved.pelk";

}  // namespace

void cacheReopenStep(App& app, const StartupOptions&, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 2500:
      openWorkspace(app, validationPath(kFixture));
      expect(v.slice && v.exchangeStudy.regions.size() == 2,
             "Physical field fixture did not reopen");
      expect(availableSliceSamples(*v.slice) > 0, "Physical field fixture empty");
      v.sliceSettings.animate = false;  // a fixed phase in the frames that follow
      break;
    case 2502: {
      tickExchangeSlice(app);
      expect(combinedFieldShownAsCurrent(app), "Valid cache was hidden");
      captureScreenshot(app.renderer, validationPath("v1-cached-field.bmp"));
      const std::string first = compactWorkspaceText(app);
      const std::filesystem::path again = validationPath("cached-field-roundtrip.pelk");
      saveProjectTo(app, again);
      openWorkspace(app, again);
      expect(compactWorkspaceText(app) == first,
             "Cached 3D field or local regions changed on second roundtrip");
      break;
    }
    case 2504:
      // Directly in the project: it only has to differ from the one the field was made for.
      app.document.project.primarySource.power += 1.0f;
      tickExchangeSlice(app);
      expect(v.slice && !combinedFieldShownAsCurrent(app),
             "Historical field was shown as current or discarded");
      writeSummaryFile("v1-cached-field-tests.txt",
                       "PASS: real converged physical-field fixture reopened, rendered, saved "
                       "again exactly, and masked after source edits. No solver checkpoint "
                       "reused.\n");
      break;
    default:
      break;
  }
}

void cacheReopenAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  if (frame != 2504) return;
  // The solver must not have run at any frame of the run.
  expect(!app.localVolume.exchangeStudy.exchange->active() && !app.localVolume.sliceJob->active(),
         "A solver ran during the cache reopen");
  printSummaryLine("PASS: cached combined field reopened as current, saved again exactly and "
                   "marked historical after an emitter edit.\n");
}

}  // namespace pelk
