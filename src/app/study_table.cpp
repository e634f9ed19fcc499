#include "app/study_table.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "app/batched_studies.hpp"
#include "app/study_batch.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/feedback_study.hpp"
#include "studies/full_field_exchange.hpp"

namespace pelk {
namespace {

// What every other local study, a rebuild and the lessons wait for; an animation export too.
constexpr uint32_t kFieldStudyRules = kFieldStudyRule | kStudyRule | kLocalStudyRule;

// The comparisons' records outlive the local volume's reset: a replaced project cancels them
// as a closed window does.
void cancelGridComparison(App& a) {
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

const StudyRow kStudies[] = {
    {"curved", [](const App& a) { return volumeWavefrontRunning(a.localVolume); },
     [](App& a) { tickVolumeWavefront(a.localVolume, 0); },
     [](App& a) { cancelVolumeWavefront(a.localVolume, "Curved illumination cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.curvedStudy.status; },
     kFieldStudyRules, StudyOnClose::kEndsWhileClosed},
    {"scattering", [](const App& a) { return volumeScatteringRunning(a.localVolume); },
     [](App& a) { tickVolumeScattering(a, 0); },
     [](App& a) { cancelVolumeScattering(a.localVolume, "Scattering capture cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.scatteringStatus; },
     kFieldStudyRules, StudyOnClose::kEndsWhileClosed},
    // The movie of the volume runs on with its window closed, like the encoder behind it.
    {"movie", [](const App& a) { return a.localVolume.exporting; },
     [](App& a) { tickVolumeExport(a.localVolume); }, nullptr,
     [](const App& a) -> const std::string& { return a.localVolume.status; }, kFieldStudyRules,
     StudyOnClose::kRunsOn},
    {"radiation", [](const App& a) { return volumeRadiationRunning(a.localVolume); },
     [](App& a) { tickVolumeRadiation(a.localVolume); },
     [](App& a) { cancelVolumeRadiation(a.localVolume); },
     [](const App& a) -> const std::string& { return a.localVolume.radiationStudy.status; },
     kFieldStudyRules, StudyOnClose::kEndsWhileClosed},
    {"feedback", [](const App& a) { return a.localVolume.feedbackStudy.study->running; },
     [](App& a) { tickVolumeFeedback(a.localVolume); },
     [](App& a) { cancelVolumeFeedback(a.localVolume); },
     [](const App& a) -> const std::string& { return a.localVolume.feedbackStudy.status; },
     kFieldStudyRules, StudyOnClose::kEndsOnClose},
    {"ports", [](const App& a) { return volumePortsRunning(a.localVolume); },
     [](App& a) { tickVolumePorts(a.localVolume); },
     [](App& a) { cancelVolumePorts(a.localVolume, "Coupling measurement cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.coupling.currentModeStatus; },
     kFieldStudyRules, StudyOnClose::kEndsOnClose},
    {"receive", [](const App& a) { return volumeReceiveRunning(a.localVolume); },
     [](App& a) { tickVolumeReceive(a.localVolume); },
     [](App& a) { cancelVolumeReceive(a.localVolume, "Receive measurement cancelled."); },
     [](const App& a) -> const std::string& { return a.localVolume.receiving.receiveStatus; },
     kFieldStudyRules, StudyOnClose::kEndsOnClose},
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
       if (!guidedFieldActive(a)) cancelExchangeStudies(a);
     },
     [](const App& a) -> const std::string& { return a.localVolume.exchangeStudy.status; },
     kCoupledRule | kLocalStudyRule, StudyOnClose::kEndsWhileClosed},
    {"guided field", [](const App& a) { return a.guidedField.stage != GuideStage::idle; },
     [](App& a) { tickGuidedField(a); }, nullptr,
     [](const App& a) -> const std::string& { return a.guidedField.status; }, kGuideRule,
     StudyOnClose::kRunsOn},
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

}  // namespace

std::span<const StudyRow> studyTable() { return kStudies; }

const StudyRow* findStudyRow(std::string_view key) {
  for (const StudyRow& row : kStudies)
    if (key == row.key) return &row;
  return nullptr;
}

bool studyRuleHolds(const App& app, uint32_t rule) {
  return std::any_of(std::begin(kStudies), std::end(kStudies), [&](const StudyRow& row) {
    return (row.rules & rule) != 0 && row.running(app);
  });
}

void tickStudies(App& app) {
  for (const StudyRow& row : kStudies) row.tick(app);
}

void endStudiesOfClosedWindow(App& app, bool justClosed) {
  for (const StudyRow& row : kStudies) {
    const bool ends = row.onClose == StudyOnClose::kEndsWhileClosed ||
                      (justClosed && row.onClose == StudyOnClose::kEndsOnClose);
    if (ends && row.running(app)) row.cancelOnClose(app);
  }
}

void endStudiesOfReplacedProject(App& app) {
  resetLocalVolume(app.localVolume);
  for (const StudyRow& row : kStudies)
    if (row.endWithProject != nullptr && row.running(app)) row.endWithProject(app);
}

}  // namespace pelk
