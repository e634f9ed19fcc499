#pragma once
// The far-field pattern of settled surface fields in many directions at once: one compute group
// per direction on the GL device (shaders/volume_farfield.glsl), or on the worker pool with the
// CPU engine (studies/far_field_cpu.hpp). Both engines refuse the same inputs.
#include <glm/vec3.hpp>

#include <cstddef>
#include <span>
#include <vector>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/compute_engine.hpp"
#include "studies/far_field_cpu.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

// The GL engine: the projection kernel and its constant buffer.
struct FarFieldGlEngine {
  GlProgram kernel;
  GlBuffer constants;
};

struct FarFieldTransform {
  GlContext* device = nullptr;  // the device and its immediate context are one GL context
  ComputeEngine engine = ComputeEngine::gpu;
  FarFieldGlEngine gl;  // empty on the CPU engine

  // Loads the kernel and its constant buffer (GPU engine); again on the same device and engine
  // it does nothing. Throws std::invalid_argument without a device, std::runtime_error when GL
  // fails.
  void attach(GlContext* device, ComputeEngine engine);
  bool attached() const;

  // Per direction (any length above 1e-12; 1..32768 of them) the far-field pattern E about the
  // phase centre (grid metres) and r x E, as projectFarField gives them. Throws
  // std::invalid_argument for bad inputs, std::runtime_error when not attached or GL fails.
  std::vector<VolumePhasor> project(const VolumeSurface& surface,
                                    const std::vector<VolumePhasor>& fields, double wavelength,
                                    std::span<const glm::dvec3> directions,
                                    const glm::dvec3& phaseCenter);
};

}  // namespace pelk
