#pragma once
// The scattering study's record beside the running study itself: its status, the products of the
// current capture, the evaluations against the current project, the objects kept this session
// and the preview's controls of its section. Interface thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "solver/radiation_measurement.hpp"
#include "studies/scattering_network.hpp"
#include "studies/scattering_response.hpp"

namespace pelk {

inline constexpr std::size_t kMaxScatteringObjects = 8;
inline constexpr std::size_t kMaxObjectIncidences = 8;
inline constexpr const char* kPlaceEmitterFirst = "Place an emitter first.";
inline constexpr const char* kPlaceReceiverFirst = "Place a receiver first.";
inline constexpr const char* kScatteringNeedsCpml =
    "Scattering capture needs the convolutional absorber (CPML). Switch it on under Study setup "
    "and rebuild the local volume.";
inline constexpr const char* kScatteringNeedsMaterial =
    "Scattering capture needs an object inside the local volume. Add one or move the region "
    "around one, then rebuild.";

struct ScatteringStudyState {
  std::string status;  // the capture and its refusals
  // The harmonic solve of the running capture; its own record, so the radiation section never
  // steps or reads it.
  std::shared_ptr<RadiationMeasurement> measurement;
  // Screen points of the capture and evaluation buttons (top-left + (12, 10)).
  std::array<float, 2> captureAnchor{};
  std::array<float, 2> receiverAnchor{};
  std::array<float, 2> transmitterAnchor{};
  std::array<float, 2> linkAnchor{};
  bool scrollToCapture = false;
  bool scrollToResults = false;
  std::optional<ScatteringPatternSet> patternSet;
  std::optional<ScatteringResponse> response;
  std::optional<ScatteringPreview> previewResult;
  std::optional<ScatteredReceiverField> receiverResult;
  std::string receiverStatus;
  int32_t transmitterIndex = 0;  // 0 the primary emitter, then the further ones
  bool linkThroughWalls = false;
  bool fullField = false;
  int32_t angularOrder = 48;  // polar intervals of the captured patterns
  std::optional<ScatteringLinkResult> linkResult;
  std::string linkStatus;
  // Kept captures, at most eight objects of at most eight incidences; not saved with the project.
  std::vector<ScatteringObject> objects;
  std::optional<ScatteringNetworkResult> networkResult;
  std::string networkStatus;
  int32_t sourceObject = 0;
  bool openObjects = false;
  bool scrollToObjects = false;
  bool exteriorWalls = false;
  float azimuth = 0.0f;    // deg, incoming direction
  float elevation = 0.0f;  // deg
  float mix = 0.0f;            // deg, polarization mix angle
  float relativePhase = 0.0f;  // deg, of channel 1
  float amplitude = 1.0f;      // V/m
  float yaw = 0.75f;   // rad, orbit of the shell view
  float pitch = 0.55f;
  double shellDistance = 1.0;  // m, where the far-field shell starts
  double carrierPhase = 0.0;   // rad
  bool animate = true;
  bool shell = true;  // false: the horizontal slice
  bool openSection = false;
};

}  // namespace pelk
