// The study sections of the Local 3D window and the App commands each one calls.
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
#include "ui/floating_windows.hpp"
#include "ui/volume_accuracy_panel.hpp"
#include "ui/volume_exchange_panel.hpp"
#include "ui/volume_movie_panel.hpp"
#include "ui/volume_ports_panel.hpp"
#include "ui/volume_radiation_panel.hpp"
#include "ui/volume_receive_panel.hpp"
#include "ui/volume_scattering_panel.hpp"
#include "ui/volume_panels.hpp"
#include "ui/volume_wavefront_panel.hpp"

namespace pelk {

// Ties the study sections of one window to a single App and pairs each section's commands with the
// function that draws it. Each builder fills a command struct with the shared panel commands and
// with lambdas that forward to app functions. Those lambdas hold the App by reference, so the App
// must outlive every struct and draw function made from it. A table then lists a title and a
// binder for each section. A caller can take the table and keep what the binders return, or have
// all sections bound and drawn in one call.
AccuracySectionCommands accuracySectionCommands(App& app) {
  AccuracySectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginAccuracy = [&app](bool fartherBoundary) { beginVolumeAccuracy(app, fartherBoundary); };
  return c;
}

TransientSectionCommands transientSectionCommands(App& app) {
  TransientSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginTransient = [&app] { beginVolumeTransient(app); };
  return c;
}

FeedbackSectionCommands feedbackSectionCommands(App& app) {
  FeedbackSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginFeedback = [&app] { beginVolumeFeedback(app); };
  c.applyBuildingFeedback = [&app] { applyBuildingFeedback(app); };
  c.beginFeedbackAudit = [&app] { beginFeedbackAudit(app); };
  return c;
}

RadiationSectionCommands radiationSectionCommands(App& app) {
  RadiationSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginRadiation = [&app] { beginVolumeRadiation(app); };
  c.buildRadiationPattern = [&app] { buildRadiationPattern(app); };
  c.applyRadiationPattern = [&app] { applyRadiationPattern(app); };
  c.saveFarFieldCsv = [&app](const std::filesystem::path& path) { saveFarFieldCsv(app, path); };
  c.saveFullSphereCsv = [&app](const std::filesystem::path& path) {
    saveFullSphereCsv(app, path);
  };
  // The nested builder fills its own shared member, so this struct carries two sets of shared
  // commands, both bound to the same App.
  c.feedback = feedbackSectionCommands(app);
  return c;
}

PortsSectionCommands portsSectionCommands(App& app) {
  PortsSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginPorts = [&app] { beginVolumePorts(app); };
  c.applyCoupledCurrents = [&app] { applyCoupledCurrents(app); };
  return c;
}

ReceiveSectionCommands receiveSectionCommands(App& app) {
  ReceiveSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginReceive = [&app] { beginVolumeReceive(app); };
  c.applyReceiveLoads = [&app] { applyReceiveLoads(app); };
  return c;
}

ScatteringSectionCommands scatteringSectionCommands(App& app) {
  ScatteringSectionCommands c;
  c.shared = volumePanelCommands(app);
  // The App is fixed when the command is bound, while the two arguments are supplied at each call
  // and passed on unchanged.
  c.beginScattering = [&app](bool fromTransmitter, int32_t savedObject) {
    beginVolumeScattering(app, fromTransmitter, savedObject);
  };
  c.refineScatteringAngles = [&app] { refineVolumeScatteringAngles(app); };
  return c;
}

WavefrontSectionCommands wavefrontSectionCommands(App& app) {
  WavefrontSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginWavefront = [&app] { beginVolumeWavefront(app); };
  return c;
}

ExchangeSectionCommands exchangeSectionCommands(App& app) {
  ExchangeSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.keepExchangeRegion = [&app] { keepExchangeRegion(app); };
  c.clearExchangeRegions = [&app] { clearExchangeRegions(app); };
  c.beginExchange = [&app] { beginVolumeExchange(app); };
  c.beginExchangeAudit = [&app] { beginExchangeAudit(app); };
  c.evaluateExchangeReceiver = [&app] { evaluateExchangeReceiver(app); };
  c.cancelExchangeStudies = [&app] { cancelExchangeStudies(app); };
  // The records are looked up at each call, so the window gets what the App holds at that moment
  // and not what it held at binding.
  c.exchangeSliceWindow = [&app] { exchangeSliceWindow(exchangeSliceRecords(app)); };
  return c;
}

MovieSectionCommands movieSectionCommands(App& app) {
  MovieSectionCommands c;
  c.shared = volumePanelCommands(app);
  c.beginExport = [&app](const std::filesystem::path& path) { beginVolumeExport(app, path); };
  return c;
}

namespace {

// Binds a section's commands once and draws it with them; `draw` takes the project's document
// only where the section reads it.
template <auto commandsOf, auto draw>
VolumeSectionDraw boundSection(App& app) {
  // commandsOf runs once, when boundSection is called, and the closure owns the resulting struct.
  // The lambda is not mutable, so draw sees the commands as const. Both template arguments are
  // functions, which gives each table row its own instantiation with the same signature.
  return [commands = commandsOf(app)](LocalVolumeState& v, const DocumentState& document) {
    // The choice is made at compile time and tries the three-argument form first.
    // volumeWavefrontControls(v, document, commands) takes this branch; a function without a
    // document parameter takes the other, and one that fits neither call does not compile.
    if constexpr (requires { draw(v, document, commands); })
      draw(v, document, commands);
    else
      draw(v, commands);
  };
}

// The building feedback's commands are bound with the radiation section that draws it.
const VolumeSection kSections[] = {
    {"grid comparison", boundSection<accuracySectionCommands, volumeAccuracyControls>},
    {"pulse comparison", boundSection<transientSectionCommands, volumeTransientControls>},
    {"radiation", boundSection<radiationSectionCommands, volumeRadiationControls>},
    {"ports", boundSection<portsSectionCommands, volumePortControls>},
    {"receive", boundSection<receiveSectionCommands, volumeReceiveControls>},
    {"scattering", boundSection<scatteringSectionCommands, volumeScatteringControls>},
    {"curved", boundSection<wavefrontSectionCommands, volumeWavefrontControls>},
    {"coupled regions", boundSection<exchangeSectionCommands, volumeExchangeControls>},
    {"movie", boundSection<movieSectionCommands, volumeMovieControls>},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run and the caller owns nothing.
std::span<const VolumeSection> volumeSections() { return kSections; }

// Sections appear in table order, so moving a row moves its section. Every call binds afresh: the
// temporary draw function and its commands last until the end of the statement, which covers the
// draw, and are then dropped.
void drawBoundVolumeSections(App& app, LocalVolumeState& localVolume, const DocumentState& document) {
  for (const VolumeSection& section : kSections) section.bind(app)(localVolume, document);
}

}  // namespace pelk
