#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "studies/scattering_response.hpp"

// Emitters and captured objects coupled through their frozen scattering responses: the field at
// a receiver from one emitter via one object, or via 2 to 8 objects that scatter onto each other.
namespace pelk {

// One saved object: a response per incoming direction and, optionally, the loss capture of each.
struct ScatteringObject {
  std::vector<ScatteringResponse> responses;
  std::vector<ScatteringCapture> captures;  // empty, or one per response in the same order
};

// What lies between the emitter, the objects and the receiver: free space, or the project's walls
// that no capture holds.
enum class ScatteringBackground : int32_t { freeSpace = 0, projectWalls = 1 };
constexpr ScatteringBackground scatteringBackground(bool throughWalls) {
  return throughWalls ? ScatteringBackground::projectWalls : ScatteringBackground::freeSpace;
}

struct ScatteringLinkResult {
  ScatteringBackground background = ScatteringBackground::freeSpace;
  VolumePhasor direct;
  VolumePhasor scattered;
  VolumePhasor total;
  ScatteringIncidence incidence;
  ScatteredReceiverField receiverField;  // free space, before the walls
};

struct ScatteringObjectAudit {
  std::array<double, 3> totalPower{};  // W out through the three energy surfaces
  double scatteredPower = 0.0;         // W out through the measurement surface
  double lossPower = 0.0;              // W
  double closure = 0.0;
  double quadratureSpread = 0.0;
  double placementSpread = 0.0;
  bool passed = false;
};

struct ScatteringNetworkResult {
  ScatteringBackground background = ScatteringBackground::freeSpace;
  VolumePhasor direct;
  VolumePhasor scattered;
  VolumePhasor total;
  std::vector<VolumePhasor> objectFields;
  std::optional<std::vector<double>> coherentLoss;  // W per object
  std::vector<double> interference;                 // coherent minus incoherent, W
  std::vector<ScatteringObjectAudit> audits;
  double contraction = 0.0;
  double errorBound = 0.0;
  double planarity = 0.0;
  uint32_t iterations = 0;
};

// The plane wave by which `source` lights `response`, through the walls of `hybrid` when given,
// with how far the source's wavefront departs from it over the response's support box.
ScatteringIncidence transmitterIncidence(const Source& source, const ScatteringResponse& response,
                                         const Project* hybrid);

ScatteringLinkResult scatteringLink(const Project& project, int32_t emitter,
                                    const ScatteringResponse& response, const glm::dvec3& receiver,
                                    ScatteringBackground background);

ScatteringNetworkResult scatteringNetwork(const Project& project, int32_t emitter,
                                          const std::vector<ScatteringObject>& objects,
                                          const glm::dvec3& receiver,
                                          ScatteringBackground background);

// Carries a field from start to end through the hybrid project's walls; nothing without one.
void wallTransport(const Project* hybrid, const glm::dvec3& start, const glm::dvec3& end,
                   VolumePhasor& field);
glm::dvec3 unitBetween(const glm::dvec3& a, const glm::dvec3& b);
bool sameDirection(const glm::dvec3& u, const glm::dvec3& v);
const ScatteringResponse& selectResponse(const ScatteringObject& object,
                                         const glm::dvec3& direction);

}  // namespace pelk
