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
#include "ui/volume_panels.hpp"

namespace pelk {
namespace {

const VolumeSection kSections[] = {
    {"grid comparison",
     [](LocalVolumeState& v, const DocumentState&, const VolumePanelCommands& c) {
       volumeAccuracyControls(v, c);
     },
     [](VolumePanelCommands& c, App& app) {
       c.beginAccuracy = [&app](bool fartherBoundary) {
         beginVolumeAccuracy(app, fartherBoundary);
       };
     }},
    {"pulse comparison",
     [](LocalVolumeState& v, const DocumentState&, const VolumePanelCommands& c) {
       volumeTransientControls(v, c);
     },
     [](VolumePanelCommands& c, App& app) {
       c.beginTransient = [&app] { beginVolumeTransient(app); };
     }},
    {"radiation",
     [](LocalVolumeState& v, const DocumentState&, const VolumePanelCommands& c) {
       volumeRadiationControls(v, c);
     },
     [](VolumePanelCommands& c, App& app) {
       c.beginRadiation = [&app] { beginVolumeRadiation(app); };
       c.buildRadiationPattern = [&app] { buildRadiationPattern(app); };
       c.applyRadiationPattern = [&app] { applyRadiationPattern(app); };
       c.saveFarFieldCsv = [&app](const std::filesystem::path& path) {
         saveFarFieldCsv(app, path);
       };
       c.saveFullSphereCsv = [&app](const std::filesystem::path& path) {
         saveFullSphereCsv(app, path);
       };
     }},
    // The radiation section draws the building feedback's half.
    {"feedback", nullptr,
     [](VolumePanelCommands& c, App& app) {
       c.beginFeedback = [&app] { beginVolumeFeedback(app); };
       c.applyBuildingFeedback = [&app] { applyBuildingFeedback(app); };
       c.beginFeedbackAudit = [&app] { beginFeedbackAudit(app); };
     }},
    {"ports",
     [](LocalVolumeState& v, const DocumentState&, const VolumePanelCommands& c) {
       volumePortControls(v, c);
     },
     [](VolumePanelCommands& c, App& app) {
       c.beginPorts = [&app] { beginVolumePorts(app); };
       c.applyCoupledCurrents = [&app] { applyCoupledCurrents(app); };
     }},
    {"receive",
     [](LocalVolumeState& v, const DocumentState&, const VolumePanelCommands& c) {
       volumeReceiveControls(v, c);
     },
     [](VolumePanelCommands& c, App& app) {
       c.beginReceive = [&app] { beginVolumeReceive(app); };
       c.applyReceiveLoads = [&app] { applyReceiveLoads(app); };
     }},
    {"scattering", volumeScatteringControls,
     [](VolumePanelCommands& c, App& app) {
       c.beginScattering = [&app](bool fromTransmitter, int32_t savedObject) {
         beginVolumeScattering(app, fromTransmitter, savedObject);
       };
       c.refineScatteringAngles = [&app] { refineVolumeScatteringAngles(app); };
     }},
    {"curved", volumeWavefrontControls,
     [](VolumePanelCommands& c, App& app) {
       c.beginWavefront = [&app] { beginVolumeWavefront(app); };
     }},
    {"coupled regions",
     [](LocalVolumeState& v, const DocumentState&, const VolumePanelCommands& c) {
       volumeExchangeControls(v, c);
     },
     [](VolumePanelCommands& c, App& app) {
       c.keepExchangeRegion = [&app] { keepExchangeRegion(app); };
       c.clearExchangeRegions = [&app] { clearExchangeRegions(app); };
       c.beginExchange = [&app] { beginVolumeExchange(app); };
       c.beginExchangeAudit = [&app] { beginExchangeAudit(app); };
       c.evaluateExchangeReceiver = [&app] { evaluateExchangeReceiver(app); };
       c.cancelExchangeStudies = [&app] { cancelExchangeStudies(app); };
       c.exchangeSliceWindow = [&app] { exchangeSliceWindow(exchangeSliceRecords(app)); };
     }},
    {"movie",
     [](LocalVolumeState& v, const DocumentState&, const VolumePanelCommands& c) {
       volumeMovieControls(v, c);
     },
     [](VolumePanelCommands& c, App& app) {
       c.beginExport = [&app](const std::filesystem::path& path) { beginVolumeExport(app, path); };
     }},
};

}  // namespace

std::span<const VolumeSection> volumeSections() { return kSections; }

}  // namespace pelk
