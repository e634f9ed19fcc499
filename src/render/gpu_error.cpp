/*
 * Turns GL error codes into exceptions with readable text. Renderer::check returns quietly on
 * success; on failure it builds a detail from the label, the code and the reset status, and
 * makeGpuError puts the matching prefix before it.
 */
#include "render/gpu_error.hpp"

#include <string>

#include <fmt/format.h>

#include "platform/gl/gl_objects.hpp"
#include "render/renderer.hpp"

namespace pelk {

std::string_view glCodeName(std::uint32_t code) {
  switch (code) {
    case 0x0000: return "GL_NO_ERROR";
    case 0x0500: return "GL_INVALID_ENUM";
    case 0x0501: return "GL_INVALID_VALUE";
    case 0x0502: return "GL_INVALID_OPERATION";
    case 0x0503: return "GL_STACK_OVERFLOW";
    case 0x0504: return "GL_STACK_UNDERFLOW";
    case 0x0505: return "GL_OUT_OF_MEMORY";
    case 0x0506: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case 0x0507: return "GL_CONTEXT_LOST";
    case 0x8253: return "GL_GUILTY_CONTEXT_RESET";
    case 0x8254: return "GL_INNOCENT_CONTEXT_RESET";
    case 0x8255: return "GL_UNKNOWN_CONTEXT_RESET";
    default: return "unknown";
  }
}

// A lost context outranks a memory error: 0x0505 with a non-zero reset status still reads as an
// interrupted device.
std::runtime_error makeGpuError(std::uint32_t glError, std::uint32_t resetStatus,
                                std::string_view detail) {
  std::string_view prefix = "Graphics operation failed. ";
  if (glError == kGlContextLost || resetStatus != 0) {
    prefix = "Graphics device interrupted. ";
  } else if (glError == kGlOutOfMemory) {
    prefix = "GPU memory allocation failed. ";
  }
  return std::runtime_error(std::string(prefix) + std::string(detail));
}

void Renderer::check(std::uint32_t glError, std::string_view label) {
  // Every label is non-empty, so an empty test failure label matches nothing.
  if (!testFailureLabel.empty() && label == testFailureLabel) {
    // Cleared before throwing, so the forced failure fires once and a retry can succeed.
    testFailureLabel.clear();
    glError = kGlOutOfMemory;
  } else if (glError == kGlNoError) {
    return;
  }
  std::string detail = fmt::format("{} (GL 0x{:04X} {}", label, glError, glCodeName(glError));
  std::uint32_t reset = 0;
  // Without a context the reset status is not queried and the detail leaves it out; with one, the
  // text reads like Create buffer (GL 0x0505 GL_OUT_OF_MEMORY, reset 0x0).
  if (context) {
    reset = glResetStatus();
    if (reset == 0) {
      detail += ", reset 0x0";
    } else {
      detail += fmt::format(", reset 0x{:04X} {}", reset, glCodeName(reset));
    }
  }
  detail += ")";
  throw makeGpuError(glError, reset, detail);
}

}  // namespace pelk
