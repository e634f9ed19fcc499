#pragma once
// The radiation study of the local volume with its panel's state: the measurement, the pattern
// built from it, the energy audit and the pattern cuts of the "Radiation" section.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "solver/radiation_measurement.hpp"
#include "studies/global_energy.hpp"
#include "studies/pattern_capture_result.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

struct RadiationStudyState {
  // Shared so that the scattering and curved studies can solve on it.
  std::shared_ptr<RadiationMeasurement> measurement;
  std::optional<PatternCapture> pattern;
  bool useCapturedPower = false;
  bool checkSurface = false;
  bool checkEnergy = false;
  std::string status;
  GlobalEnergyResult energy;
  bool energyAvailable = false;
  std::string energyError;
  std::vector<VolumePhasor> cutSamples;
  std::vector<glm::dvec3> cutReceivers;  // grid metres, in the order of `cutSamples`
  std::vector<float> cutXY;
  std::vector<float> cutXZ;
  double cutRadius = 1.0;  // m
  bool openHeader = false;
  bool scrollToCuts = false;
  bool preview = false;  // the window shows the measurement's field
};

}  // namespace pelk
