#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "materials/layer_stack.hpp"
#include "model/project.hpp"
#include "radio/link_budget.hpp"
#include "radio/wall_crossings.hpp"

namespace pelk {

// Losses in dB of a leg: walls (scalar mode only), RF screens (300 dB) and clutter. With an index
// of the project's plan only the walls and objects the leg can meet are tested (the same result).
float pathLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
               int32_t skippedWall, bool scalar, const RayModelIndex* index = nullptr);
float clutterLoss(const Project& project, const glm::vec3& from, const glm::vec3& to,
                  const RayModelIndex* index = nullptr);
// pathLoss of the legs from -> via and via -> to, in that order, worked out together.
std::array<float, 2> pathLosses(const Project& project, const glm::vec3& from, const glm::vec3& via,
                                const glm::vec3& to, int32_t skippedWall, bool scalar,
                                const RayModelIndex* index = nullptr);

// Homogeneous slab of catalogue material 0..4: absorption plus the two interfaces, dB.
float slabLoss(float frequencyGHz, float thicknessM, int32_t material, float incidenceCosine);

// slabLoss of many walls at once, out[k] for in[k], to the bit (in lanes where the processor has
// AVX2).
struct SlabCrossing {
  int32_t material;
  float thicknessM;
  float incidenceCosine;
};
void slabLosses(float frequencyGHz, const SlabCrossing* in, std::size_t count, float* out);

// Complex relative permittivity epsilon - i sigma / (omega epsilon0).
std::complex<float> complexPermittivity(float epsilon, float sigma, float frequencyGHz);

// Fresnel amplitude reflection of a homogeneous half space at the given incidence cosine.
struct FresnelPair {
  std::complex<float> te{0.0f, 0.0f};
  std::complex<float> tm{0.0f, 0.0f};
};
FresnelPair fresnelReflection(float epsilon, float sigma, float frequencyGHz,
                              float incidenceCosine);
// Mean power reflectance of both polarisations, the cosine clamped to 0..1; result 0..1.
float surfaceReflectance(float epsilon, float sigma, float frequencyGHz, float incidenceCosine);

// (cs (s . E)) s + (cp (pBefore . E)) pAfter.
RadioField applyInterfaceCoefficients(const RadioField& field, const glm::vec3& s,
                                      const glm::vec3& pBefore, const glm::vec3& pAfter,
                                      std::complex<float> cs, std::complex<float> cp);

// Carries a field through every wall crossed by the leg; an RF screen gives the zero field.
RadioField fieldThroughWalls(const Project& project, const RadioField& field, const glm::vec3& from,
                             const glm::vec3& to, int32_t skippedWall,
                             const RayModelIndex* index = nullptr);

// Linear power factor of the direct path at the receiver; 1 without polarised antennas. With
// polarised antennas the complex amplitude is written when `amplitude` is given.
float receiverPolarizationGain(const Project& project, PlanPoint point, float height,
                               std::complex<float>* amplitude,
                               const RayModelIndex* index = nullptr);

// Linear power factor of a reflection at a wall, floor or ceiling. `layers` are the wall's layer
// coefficients when the point is solid and layered, else null.
float reflectionFactor(const Project& project, int32_t material, float incidenceCosine,
                       const glm::vec3& reflectionPoint, const glm::vec3& receivingPoint,
                       const glm::vec3& normal, const LayerStackResponse* layers,
                       int32_t skippedWall, std::complex<float>* amplitude,
                       const RayModelIndex* index = nullptr);

// Whether the leg passes through the box of the source's local region.
bool segmentCrossesLocalRegion(const Source& source, const glm::dvec3& from, const glm::dvec3& to);

// The emitter as a point (plan x, plan y, height).
inline glm::vec3 sourcePoint(const Source& source) {
  return {source.pos.x, source.pos.y, source.height};
}

}  // namespace pelk
