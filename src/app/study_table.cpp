/*
 * Describes the studies and the other long activities as two constant tables, so that the app can
 * tick, cancel, reset and query them by walking rows instead of naming them. A row of kStudies
 * joins callbacks on the app or its local volume with rule bits and a closing policy; kActivities
 * adds what blocks work without being a study. The functions at the end are loops and searches
 * over these rows. Rows are filled by position, and members left out at the end keep their
 * defaults, so the order inside a row matters.
 */
#include "app/study_table.hpp"

#include <algorithm>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_accuracy.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/app_volume_export.hpp"
#include "app/app_volume_feedback.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/app_volume_receive.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_wavefront.hpp"
#include "app/local_volume_state.hpp"
#include "app/study_batch.hpp"
#include "app/volume_field_shown.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/exterior_audit.hpp"
#include "studies/feedback_study.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/scattering_study.hpp"

namespace pelk {
namespace {

// What every other local study, a rebuild and the lessons wait for; an animation export too.
constexpr uint32_t kFieldStudyRules = kFieldStudyRule | kStudyRule | kLocalStudyRule;

// The comparisons' records outlive the local volume's reset: a replaced project cancels them
// as a closed window does.
void cancelGridComparison(App& a) {
  // The batch is settled before the comparison is stopped, since its thread may be stepping the
  // records that stop() changes. Settling joins whichever study the shared batch holds.
  settleStudyBatch(*a.localVolume.studyBatch);
  a.localVolume.accuracy.gridComparison.stop();
  a.localVolume.accuracy.accuracyStatus = "Grid comparison cancelled.";
}

void cancelPulseComparison(App& a) {
  VolumeAccuracyState& accuracy = a.localVolume.accuracy;
  settleStudyBatch(*a.localVolume.studyBatch);
  accuracy.pulseComparison.cancel();
  accuracy.pulseResult = false;
  accuracy.pulseStatus = "Pulse comparison cancelled.";
}

void resetCurved(LocalVolumeState& v) {
  *v.curvedStudy.study = CurvedIllumination{};
  v.curvedStudy.fit.reset();
  v.curvedStudy.status.clear();
  v.curvedStudy.panel.curvedRegion.reset();
  v.curvedStudy.panel.curvedReceiverValid = false;
}

void resetScattering(LocalVolumeState& v) {
  *v.scattering = ScatteringStudy{};
  v.scatteringStudy.status.clear();
  clearScatteringCapture(v.scatteringStudy);
}

// Works member by member, unlike the coupling state, which its row replaces whole; a new member
// that must not outlive a build needs its own line here. With preview off and the measurement
// gone, solveField has nothing to show for this study.
void resetRadiation(LocalVolumeState& v) {
  RadiationStudyState& r = v.radiationStudy;
  r.preview = false;
  r.status.clear();
  r.measurement.reset();
  r.cutSamples.clear();
  r.cutReceivers.clear();
  r.cutXY.clear();
  r.cutXZ.clear();
  r.pattern.reset();
  r.energyAvailable = false;
  r.energyError.clear();
}

// The audit job is replaced before the study, so that its worker has ended by the time the study
// and its solve are cleared.
void resetFeedback(LocalVolumeState& v) {
  FeedbackStudyState& f = v.feedbackStudy;
  // Assigning the job stops and joins a worker that still runs.
  *f.exteriorAudit = ExteriorAuditJob{};
  f.auditShown = false;
  *f.study = FeedbackStudy{};
  f.solve.reset();
  f.preview = false;
  f.status.clear();
  f.pattern.reset();
}

// The incoming waves and the way they are shown are what the user chose in the receiving
// section: a rebuild keeps them.
void resetReceive(LocalVolumeState& v) {
  // A fresh state is filled with the kept choices and moved back over the old one. Whatever is not
  // carried over returns to its default, the incomingWaveView switch included, so a new user
  // choice must be added here to survive a rebuild.
  ReceivingState receiving;
  receiving.incidentWave = v.receiving.incidentWave;
  receiving.extraWaves = std::move(v.receiving.extraWaves);
  receiving.incomingRepresentation = v.receiving.incomingRepresentation;
  receiving.incomingContrast = v.receiving.incomingContrast;
  v.receiving = std::move(receiving);
}

// A running solve's field; its time is read only while no study batch may be stepping it.
ShownVolumeField solveField(const std::shared_ptr<RadiationMeasurement>& m, bool running,
                            float contrast, bool held) {
  // An empty result means nothing to show, and studyPreviewField passes over it. Otherwise the
  // stepper pointer leads into the measurement without sharing its ownership, so it must not be
  // used once the measurement is gone.
  if (!running || !m) return {};
  return {&m->stepper, contrast, VolumeFieldView::stored,
          held ? 0.0 : double(m->step) * m->timeStep};
}

ShownVolumeField receiveField(LocalVolumeState& v, bool held) {
  ReceivingState& r = v.receiving;
  if (!r.incomingWaveView) return {};
  const VolumeFieldView view = r.incomingRepresentation;
  // A composite has its own stepper and grid and takes precedence over the single measurement.
  // Both are shown with the receiving section's contrast and view, not the volume's contrast.
  if (r.receiveComposite)
    return {&r.receiveStepper, r.incomingContrast, view,
            volumeTime(r.receiveStepper.stepCount, r.receiveGrid.dt)};
  return {&r.receive.stepper, r.incomingContrast, view, held ? 0.0 : r.receive.time()};
}

ShownVolumeField portsField(LocalVolumeState& v, bool held) {
  // The preview switch alone decides, not whether the measurement runs, so the last field can stay
  // in view after the run ends.
  if (!v.coupling.preview) return {};
  CurrentModeMeasurement& m = v.coupling.currentModes;
  return {&m.stepper, v.contrast, VolumeFieldView::stored,
          held ? 0.0 : volumeTime(m.windows.step, m.grid.dt)};
}

// Row order is tick order. A row whose cancel callback is null must be kRunsOn, because
// endStudiesOfClosedWindow calls the callback without testing it. The number after the field
// callback is its preview rank, lowest first: curved 1, scattering 2, receive 3, ports 4,
// radiation 5. Radiation, ports and receive also have a preview switch; curved and scattering show
// their field for as long as they run.
const StudyRow kStudies[] = {
    {"curved", [](const App& a) { return volumeWavefrontRunning(a.localVolume); },
     [](App& a) { tickVolumeWavefront(a.localVolume, 0); },
     [](App& a) { cancelVolumeWavefront(a.localVolume, "Curved illumination cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.curvedStudy.status; },
     kFieldStudyRules, StudyOnClose::kEndsWhileClosed, nullptr, resetCurved,
     [](LocalVolumeState& v, bool held) {
       return solveField(v.curvedStudy.measurement, volumeWavefrontRunning(v), v.contrast, held);
     },
     1},
    {"scattering", [](const App& a) { return volumeScatteringRunning(a.localVolume); },
     [](App& a) { tickVolumeScattering(a, 0); },
     [](App& a) { cancelVolumeScattering(a.localVolume, "Scattering capture cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.scatteringStudy.status; },
     kFieldStudyRules, StudyOnClose::kEndsWhileClosed, nullptr, resetScattering,
     [](LocalVolumeState& v, bool held) {
       return solveField(v.scatteringStudy.measurement, volumeScatteringRunning(v), 1.0f, held);
     },
     2},
    // The movie of the volume runs on with its window closed, like the encoder behind it.
    {"movie", [](const App& a) { return a.localVolume.exporting; },
     [](App& a) { tickVolumeExport(a.localVolume); }, nullptr,
     [](const App& a) -> const std::string& { return a.localVolume.status; }, kFieldStudyRules,
     StudyOnClose::kRunsOn},
    {"radiation", [](const App& a) { return volumeRadiationRunning(a.localVolume); },
     [](App& a) { tickVolumeRadiation(a.localVolume); },
     [](App& a) { cancelVolumeRadiation(a.localVolume); },
     [](const App& a) -> const std::string& { return a.localVolume.radiationStudy.status; },
     kFieldStudyRules, StudyOnClose::kEndsWhileClosed, nullptr, resetRadiation,
     [](LocalVolumeState& v, bool held) {
       return solveField(v.radiationStudy.measurement, v.radiationStudy.preview, v.contrast, held);
     },
     5, [](LocalVolumeState& v) { return &v.radiationStudy.preview; }},
    {"feedback", [](const App& a) { return a.localVolume.feedbackStudy.study->running; },
     [](App& a) { tickVolumeFeedback(a.localVolume); },
     [](App& a) { cancelVolumeFeedback(a.localVolume); },
     [](const App& a) -> const std::string& { return a.localVolume.feedbackStudy.status; },
     kFieldStudyRules, StudyOnClose::kEndsOnClose, nullptr, resetFeedback},
    {"ports", [](const App& a) { return volumePortsRunning(a.localVolume); },
     [](App& a) { tickVolumePorts(a.localVolume); },
     [](App& a) { cancelVolumePorts(a.localVolume, "Coupling measurement cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.coupling.currentModeStatus; },
     kFieldStudyRules, StudyOnClose::kEndsOnClose, nullptr,
     [](LocalVolumeState& v) { v.coupling = SourceCouplingState{}; }, portsField, 4,
     [](LocalVolumeState& v) { return &v.coupling.preview; }},
    {"receive", [](const App& a) { return volumeReceiveRunning(a.localVolume); },
     [](App& a) { tickVolumeReceive(a.localVolume); },
     [](App& a) { cancelVolumeReceive(a.localVolume, "Receive measurement cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.receiving.receiveStatus; },
     kFieldStudyRules, StudyOnClose::kEndsOnClose, nullptr, resetReceive, receiveField, 3,
     [](LocalVolumeState& v) { return &v.receiving.incomingWaveView; }},
    // The grid and pulse comparisons step grids of their own: an animation export may run beside.
    {"grid comparison", [](const App& a) { return a.localVolume.accuracy.gridComparison.running; },
     [](App& a) { tickVolumeAccuracy(a.localVolume); }, cancelGridComparison,
     [](const App& a) -> const std::string& { return a.localVolume.accuracy.accuracyStatus; },
     kStudyRule | kLocalStudyRule, StudyOnClose::kEndsOnClose, cancelGridComparison},
    {"pulse comparison", [](const App& a) { return volumeTransientRunning(a.localVolume); },
     [](App& a) { tickVolumeTransient(a.localVolume); }, cancelPulseComparison,
     [](const App& a) -> const std::string& { return a.localVolume.accuracy.pulseStatus; },
     kStudyRule | kLocalStudyRule, StudyOnClose::kEndsOnClose, cancelPulseComparison},
    // The coupled regions and their audit; the guided field solves its regions with the window
    // closed.
    {"coupled regions",
     [](const App& a) {
       return a.localVolume.exchangeStudy.exchange->active() ||
              a.localVolume.exchangeStudy.audit->active();
     },
     [](App& a) { tickVolumeExchange(a.localVolume); },
     [](App& a) {
       // The guided field solves with these regions, so closing the window must not cancel them
       // under it. The row is asked again on later calls with the window closed, and the cancel
       // goes through once guidedFieldActive turns false.
       if (!guidedFieldActive(a)) cancelExchangeStudies(a);
     },
     [](const App& a) -> const std::string& { return a.localVolume.exchangeStudy.status; },
     kCoupledRule | kLocalStudyRule, StudyOnClose::kEndsWhileClosed},
    {"guided field", [](const App& a) { return a.guidedField.stage != GuideStage::idle; },
     [](App& a) { tickGuidedField(a); }, nullptr,
     [](const App& a) -> const std::string& { return a.guidedField.status; },
     kGuideRule | kExplorationToolRule | kGuideControlRule, StudyOnClose::kRunsOn},
    // The 2D measurements tick only while their own windows are open.
    {"2D convergence", [](const App& a) { return a.waveField.convergence.running; },
     [](App& a) { a.tickConvergence(); }, nullptr,
     [](const App& a) -> const std::string& { return a.waveField.convergence.status; },
     kFieldStudyRules, StudyOnClose::kRunsOn,
     // The 2D measurements lose their field with the project's resources.
     [](App& a) { a.waveField.convergence.running = false; }},
    {"2D scattering", [](const App& a) { return a.waveField.fieldScattering.running; },
     [](App& a) { a.tickScattering(); }, nullptr,
     [](const App& a) -> const std::string& { return a.waveField.fieldScattering.status; },
     kFieldStudyRules, StudyOnClose::kRunsOn,
     [](App& a) { a.waveField.fieldScattering.running = false; }},
};

// The movie of the local volume is a study row; the animation export of the 2D field is no
// study but waits and refuses like one.
const ActivityRow kActivities[] = {
    {"local build", [](const App& a) { return a.localVolume.constructing; }, kBuildRule},
    {"animation export", [](const App& a) { return a.video.exportRunning; },
     kStudyRule | kLocalStudyRule | kRecoveryRule | kGlobalRule | kShortcutRule | kExportRule |
         kReceptionRule | kExplorationToolRule | kGuideControlRule},
    {"exploration", [](const App& a) { return explorationRunning(a.explorationView); },
     kActivityRule | kSaveRule | kRecoveryRule | kGlobalRule | kShortcutRule | kStudyWindowRule |
         kExplorationRule | kReceptionRule | kExplorationToolRule | kExportActivityRule |
         kGuideStartRule},
    {"lesson", [](const App& a) { return a.lessons.activeLesson >= 0; },
     kSaveRule | kRecoveryRule | kGlobalRule | kShortcutRule | kStudyWindowRule | kExplorationRule |
         kExportActivityRule | kGuideStartRule},
    {"field sampling", [](const App& a) { return sliceJobPending(a.localVolume); },
     kSaveRule | kExplorationRule | kGuideStartRule},
};

}  // namespace

std::span<const StudyRow> studyTable() { return kStudies; }

std::span<const ActivityRow> activityTable() { return kActivities; }

// One shared bit is enough for a row to count, and a mask of 0 matches none. Asked with
// kReceptionRule, a running exploration answers yes, while a lesson does not, as its row lacks
// that bit. The activities are asked only if no study holds the rule.
bool busyRuleHolds(const App& app, uint32_t rules) {
  return studyRuleHolds(app, rules) ||
         std::any_of(std::begin(kActivities), std::end(kActivities), [&](const ActivityRow& row) {
           return (row.rules & rules) != 0 && row.running(app);
         });
}

const StudyRow* findStudyRow(std::string_view key) {
  for (const StudyRow& row : kStudies)
    if (key == row.key) return &row;
  return nullptr;
}

bool studyRuleHolds(const App& app, uint32_t rule, std::span<const StudyRow> rows) {
  return std::any_of(rows.begin(), rows.end(), [&](const StudyRow& row) {
    return (row.rules & rule) != 0 && row.running(app);
  });
}

void tickStudies(App& app) {
  // Idle studies are ticked as well, so a tick callback has to cope with a study that is not
  // running, and it may not be null.
  for (const StudyRow& row : kStudies) row.tick(app);
}

void endStudiesOfClosedWindow(App& app, bool justClosed, std::span<const StudyRow> rows) {
  for (const StudyRow& row : rows) {
    // The window's state is not checked here, so this must be called only while it is closed. With
    // justClosed false, a running radiation study is still ended, which catches one started behind
    // a closed window, but a running feedback study is left alone.
    const bool ends = row.onClose == StudyOnClose::kEndsWhileClosed ||
                      (justClosed && row.onClose == StudyOnClose::kEndsOnClose);
    if (ends && row.running(app)) row.cancelOnClose(app);
  }
}

void endStudiesOfReplacedProject(App& app) {
  // The local volume is reset first and running is asked afterwards, so endWithProject reaches
  // only studies that still run after that reset, such as a grid comparison or a 2D measurement.
  resetLocalVolume(app.localVolume);
  for (const StudyRow& row : kStudies)
    if (row.endWithProject != nullptr && row.running(app)) row.endWithProject(app);
}

// Rows are reset whether their study runs or not, since finished results belong to the former
// build too.
void resetStudiesWithBuild(LocalVolumeState& localVolume, std::span<const StudyRow> rows) {
  for (const StudyRow& row : rows)
    if (row.resetWithBuild != nullptr) row.resetWithBuild(localVolume);
}

ShownVolumeField studyPreviewField(LocalVolumeState& localVolume, bool held,
                                   std::span<const StudyRow> rows) {
  ShownVolumeField shown;
  int32_t shownRank = 0;
  for (const StudyRow& row : rows) {
    // A row is asked only if nothing was found yet or its rank is below the best so far; equal
    // ranks keep the earlier row. With just radiation, ports and receive previewed, radiation is
    // taken at 5, then replaced by ports at 4 and by receive at 3.
    if (row.shownField == nullptr || (shown.stepper && row.previewRank >= shownRank)) continue;
    const ShownVolumeField field = row.shownField(localVolume, held);
    // An empty field must not claim the rank, or it would hide a lower-placed study that has one.
    if (!field.stepper) continue;
    shown = field;
    shownRank = row.previewRank;
  }
  return shown;
}

void showStudyPreview(LocalVolumeState& localVolume, std::string_view key,
                      std::span<const StudyRow> rows) {
  const auto shown = std::find_if(rows.begin(), rows.end(), [&](const StudyRow& row) {
    return row.previewSwitch != nullptr && key == row.key;
  });
  // The search ends before a switch is written, so an unknown key, or a study without a switch
  // such as curved, throws with the previews unchanged. On success the loop leaves exactly one
  // switch on.
  if (shown == rows.end()) throw std::logic_error("No study shows its field by that name.");
  for (const StudyRow& row : rows)
    if (row.previewSwitch != nullptr) *row.previewSwitch(localVolume) = &row == &*shown;
}

// Unlike showStudyPreview this turns nothing on: the kept study's switch stays as it was, and a
// keep that matches no row with a switch turns them all off.
void hideStudyPreviews(LocalVolumeState& localVolume, std::string_view keep,
                       std::span<const StudyRow> rows) {
  for (const StudyRow& row : rows)
    if (row.previewSwitch != nullptr && keep != row.key) *row.previewSwitch(localVolume) = false;
}

}  // namespace pelk
