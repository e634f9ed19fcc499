// The far-field transform on the engine attached, and its GL engine; the CPU engine is
// studies/far_field_cpu.cpp.
#include "solver/far_field_transform.hpp"
#include "solver/far_field_projector.hpp"

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <stdexcept>

#include "render/embedded_shaders.hpp"
#include "render/gpu_error.hpp"

namespace pelk {
namespace {

constexpr const char* kFarFieldGlFailed = "GPU far-field operation failed";

// The fourth member fills the record up to 16 bytes, the size of one four-component register, and
// the assertion below keeps it so.
struct FarFieldConstants {
  uint32_t cellCount = 0;
  uint32_t directionCount = 0;
  float wavenumber = 0.0f;
  uint32_t padding = 0;
};
static_assert(sizeof(FarFieldConstants) == 16);

using Register = std::array<float, 4>;

void checkGl() {
  const uint32_t code = takeGlError();
  if (code != kGlNoError) throw makeGpuError(code, glResetStatus(), kFarFieldGlFailed);
}

// The fourth float is only filler that keeps each vector on a 16-byte stride in the storage
// buffers.
Register vectorRegister(const glm::dvec3& v) {
  return {farFieldFloat(v.x), farFieldFloat(v.y), farFieldFloat(v.z), 0};
}

// Splits a complex vector into real vectors, because glm::cross works on real components; the
// cross product with a real normal can be taken on each part alone.
glm::dvec3 part(const ComplexVector& v, bool imaginary) {
  return imaginary ? glm::dvec3(v[0].imag(), v[1].imag(), v[2].imag())
                   : glm::dvec3(v[0].real(), v[1].real(), v[2].real());
}

// Packs five registers per cell: position with area, then the real and imaginary parts of n x H,
// then those of -n x E, the equivalent electric and magnetic surface currents. Cell 2 therefore
// starts at register 10. The kernel relies on this order, and fields must hold one entry per cell
// in the same order.
std::vector<Register> cellRecords(const FarFieldInput& in, const std::vector<VolumePhasor>& fields,
                                  const glm::dvec3& phaseCenter) {
  std::vector<Register> records;
  records.reserve(in.cells.size() * 5);
  for (size_t i = 0; i < in.cells.size(); ++i) {
    const SurfaceCell& c = in.cells[i];
    // The offset from the phase centre is taken in double precision before it is narrowed, so a
    // large common offset does not cost digits of phase.
    const glm::dvec3 p = c.position - phaseCenter;
    records.push_back(
        {farFieldFloat(p.x), farFieldFloat(p.y), farFieldFloat(p.z), farFieldFloat(c.area)});
    for (bool imaginary : {false, true})
      records.push_back(vectorRegister(glm::cross(c.normal, part(fields[i].magnetic, imaginary))));
    for (bool imaginary : {false, true})
      records.push_back(vectorRegister(-glm::cross(c.normal, part(fields[i].electric, imaginary))));
  }
  return records;
}

void loadFarFieldGlEngine(FarFieldGlEngine& e) {
  const std::vector<uint8_t> spirv =
      loadEmbeddedShader("shaders/volume_farfield.glsl", "Project", "cs_5_0");
  const GlShaderCode code[] = {{GlStage::compute, spirv}};
  e.kernel = createGlProgram(code);
  e.constants = createGlBuffer(sizeof(FarFieldConstants));
  checkGl();
}

// Uploads cells and directions, runs one compute group per direction and reads the fields back;
// the magnetic part is then worked out here and not in the kernel.
std::vector<VolumePhasor> projectFarFieldsOnGl(const FarFieldGlEngine& e, const FarFieldInput& in,
                                               const std::vector<VolumePhasor>& fields,
                                               const glm::dvec3& phaseCenter) {
  const std::vector<Register> cells = cellRecords(in, fields, phaseCenter);
  std::vector<Register> dirs;
  dirs.reserve(in.directions.size());
  for (const glm::dvec3& r : in.directions) dirs.push_back(vectorRegister(r));
  const FarFieldConstants k{uint32_t(in.cells.size()), uint32_t(dirs.size()), in.wavenumber, 0};
  const GlBuffer cellBuffer = createGlBuffer(cells.size() * sizeof(Register), cells.data());
  const GlBuffer directionBuffer = createGlBuffer(dirs.size() * sizeof(Register), dirs.data());
  // Each direction owns two output registers, the real part and then the imaginary part: direction
  // 3 is read from registers 6 and 7.
  const GlBuffer output = createGlBuffer(dirs.size() * 2 * sizeof(Register));
  checkGl();
  updateGlBuffer(e.constants, 0, sizeof k, &k);
  glBarrier(gl_barrier::kUniform | gl_barrier::kStorageBuffer);
  bindGlUniformBuffer(0, e.constants);
  bindGlStorageBuffer(0, cellBuffer);
  bindGlStorageBuffer(1, directionBuffer);
  bindGlStorageBuffer(2, output);
  useGlProgram(e.kernel);
  dispatchGlCompute(unsigned(dirs.size()), 1, 1);
  // Makes the kernel's storage writes visible to the buffer read below, which could otherwise
  // return old contents.
  glBarrier(gl_barrier::kBufferUpdate);
  // Empties the binding points, so later work on this context does not find the buffers of this
  // call there.
  for (unsigned binding : {0u, 1u, 2u}) bindGlStorageBuffer(binding, GlBuffer{});
  std::vector<Register> read(dirs.size() * 2);
  readGlBuffer(output, 0, read.size() * sizeof(Register), read.data());
  // The read vector starts at zero, so a failed read would pass the finite test below as a zero
  // field; the error has to be taken first.
  checkGl();

  std::vector<VolumePhasor> out(dirs.size());
  for (size_t d = 0; d < dirs.size(); ++d) {
    const Register& re = read[2 * d];
    const Register& im = read[2 * d + 1];
    for (int c = 0; c < 3; ++c) {
      if (!std::isfinite(re[size_t(c)]) || !std::isfinite(im[size_t(c)]))
        throw std::runtime_error("Nonfinite GPU far field");
      out[d].electric[size_t(c)] = {double(re[size_t(c)]), double(im[size_t(c)])};
    }
    const glm::dvec3& r = in.directions[d];
    const ComplexVector& f = out[d].electric;
    // This is r x E with no wave impedance in it: r = (0, 0, 1) and E = (1, 0, 0) give (0, 1, 0).
    out[d].magnetic = {r.y * f[2] - r.z * f[1], r.z * f[0] - r.x * f[2], r.x * f[1] - r.y * f[0]};
  }
  return out;
}

}  // namespace

void FarFieldTransform::attach(GlContext* d, ComputeEngine e) {
  if (!d) throw std::invalid_argument("Far-field GPU requires a device/context");
  // On the GPU engine the early return also needs both GL objects, so an attach that left one of
  // them empty loads again.
  if (d == device && e == engine && (e == ComputeEngine::cpu || (gl.kernel && gl.constants)))
    return;
  device = d;
  engine = e;
  // Drops the objects of the earlier device or engine, which also leaves this empty when the CPU
  // engine is chosen.
  gl = {};
  if (e == ComputeEngine::cpu) return;
  loadFarFieldGlEngine(gl);
}

bool FarFieldTransform::attached() const {
  return device && (engine == ComputeEngine::cpu || (gl.kernel && gl.constants));
}

std::vector<VolumePhasor> FarFieldTransform::project(const VolumeSurface& surface,
                                                     const std::vector<VolumePhasor>& fields,
                                                     double wavelength,
                                                     std::span<const glm::dvec3> directions,
                                                     const glm::dvec3& phaseCenter) {
  if (!attached()) throw std::runtime_error("Attach the far-field GPU first");
  const FarFieldInput in =
      checkedFarFieldInput(surface, fields, wavelength, directions, phaseCenter);
  if (engine == ComputeEngine::cpu)
    return projectFarFieldsOnCpu(surface, fields, wavelength, in, phaseCenter);
  return projectFarFieldsOnGl(gl, in, fields, phaseCenter);
}

// The attachment is checked inside project at each call, so the projector may be made before the
// transform is attached.
FarFieldProjector farFieldProjector(FarFieldTransform& transform) {
  return [&transform](const VolumeSurface& surface, const std::vector<VolumePhasor>& fields,
                      double wavelength, std::span<const glm::dvec3> directions,
                      const glm::dvec3& phaseCenter) {
    return transform.project(surface, fields, wavelength, directions, phaseCenter);
  };
}

}  // namespace pelk
