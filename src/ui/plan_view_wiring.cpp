// The records and commands the plan and its tracing window take, bound to the App.
#include <utility>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_live_field.hpp"
#include "app/app_plan_edit.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_tracing.hpp"
#include "app/guided_field_commands.hpp"
#include "app/tracing_state.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_layers.hpp"
#include "ui/tracing_window.hpp"

namespace pelk {
namespace {

// From the App or from the plan's records: both name them alike.
template <typename Holder>
PlanLayerRecords planLayerRecordsOf(Holder& holder) {
  // Both holders must have members under these seven names; a missing one fails to compile when
  // the template is instantiated. The designated initialisers must also keep the order in which
  // PlanLayerRecords declares its members.
  return {.document = holder.document,
          .selection = holder.selection,
          .plan = holder.plan,
          .viewSettings = holder.viewSettings,
          .coverage = holder.coverage,
          .waveField = holder.waveField,
          .renderer = holder.renderer};
}

}  // namespace

PlanLayerRecords planLayerRecords(App& app) { return planLayerRecordsOf(app); }
PlanLayerRecords planLayerRecords(const PlanViewRecords& r) { return planLayerRecordsOf(r); }

// Each command is a lambda that holds the App by reference, so the returned records must not be
// used after the App is gone.
PlanViewRecords planViewRecords(App& app) {
  PlanViewCommands c;
  c.edit.updateField = [&app] { updateField(app); };
  c.edit.placeReceiver = [&app](PlanPoint q) { placeReceiver(app, q); };
  c.edit.placeObject = [&app](PlanPoint q) { placeObject(app, q); };
  // The caller owns source, result and created: the edit reads the first and hands its outcome
  // back through the other two and the return value.
  c.edit.applySelectionEdit = [&app](const Project& source, Project& result, PlanPoint offset,
                                     SelectionEditMode mode, std::vector<ElementRef>& created) {
    return applySelectionEdit(app, source, result, offset, mode, created);
  };
  // The offset is fixed at zero here, so the plan chooses only the mode.
  c.edit.editSelection = [&app](SelectionEditMode mode) {
    editSelection(app, mode, {0.0f, 0.0f});
  };
  c.localRegion.tickLocalVolume = [&app] { tickLocalVolume(app); };
  c.localRegion.regionChanged = [&app] { regionChanged(app); };
  c.tickExchangeSlice = [&app] { tickExchangeSlice(app); };
  // The settings list is local to the call and dropped with it; only the return value of the
  // preflight reaches the plan.
  c.studyAreaPreflight = [&app] {
    std::vector<VolumeStudySettings> settings;
    return guidedFieldPreflight(app, settings);
  };
  // The commands are moved in as the last member, after which c is not read again.
  return {.document = app.document,
          .selection = app.selection,
          .plan = app.plan,
          .mainWindow = app.mainWindow,
          .viewSettings = app.viewSettings,
          .video = app.video,
          .renderer = app.renderer,
          .input = app.input,
          .coverage = app.coverage,
          .waveField = app.waveField,
          .inspector = app.inspector,
          .tracing = app.tracing,
          .selector = app.selector,
          .sceneView = app.sceneView,
          .radioMap = app.radioMap,
          .reception = app.reception,
          .exploration = app.exploration,
          .explorationView = app.explorationView,
          .lessons = app.lessons,
          .guidedField = app.guidedField,
          .localVolume = app.localVolume,
          .liveFieldDisplay = app.liveFieldDisplay,
          .volumeSettings = app.volumeSettings,
          .preferences = app.preferences,
          .commands = std::move(c)};
}

// The three lambdas are matched to the commands by position alone, so their order has to follow
// TracingWindowCommands: dialog, import, scale. They too hold the App by reference.
TracingWindowCommands tracingWindowCommands(App& app) {
  return {[&app] { floorPlanDialog(app); },
          [&app](const std::filesystem::path& path, int32_t page) {
            importTracing(app.tracing, path, page);
          },
          [&app](float knownMetres) {
            // Unlike the import, which gets only the tracing state, the scale also takes the
            // document and the main window.
            return applyTracingScale(app.tracing, app.document, app.mainWindow, knownMetres);
          }};
}

}  // namespace pelk
