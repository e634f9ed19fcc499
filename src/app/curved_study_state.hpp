#pragma once
// The curved-illumination study of the local volume with its fit, its status and its section's
// state.
#include <memory>
#include <optional>
#include <string>

#include "app/curved_panel_state.hpp"
#include "solver/radiation_measurement.hpp"
#include "studies/wavefront_fit_result.hpp"

namespace pelk {

struct CurvedIllumination;  // studies/curved_illumination.hpp

struct CurvedStudyState {
  std::unique_ptr<CurvedIllumination> study;
  // The study's solve, kept so that the window can show its field while it runs.
  std::shared_ptr<RadiationMeasurement> measurement;
  std::optional<VolumeWavefrontFit> fit;
  std::string status;
  CurvedPanelState panel;
};

}  // namespace pelk
