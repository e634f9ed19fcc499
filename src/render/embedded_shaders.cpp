/*
 * Scans the built-in table row by row for one whose file, entry and profile all match, and returns
 * its bytes as a new vector or throws std::runtime_error.
 */
#include "render/embedded_shaders.hpp"

#include <new>
#include <stdexcept>
#include <string>

namespace pelk {

std::vector<std::uint8_t> loadEmbeddedShader(std::string_view path, std::string_view entry,
                                             std::string_view profile) {
  // Both separators count: "shaders/field.glsl" and "shaders\field.glsl" give "field.glsl", and a
  // path without one is used whole.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::size_t i = 0; i < kEmbeddedShaderCount; ++i) {
    const EmbeddedShader& row = kEmbeddedShaders[i];
    if (file == row.file && entry == row.entry && profile == row.profile) {
      try {
        return std::vector<std::uint8_t>(row.bytecode, row.bytecode + row.size);
      } catch (const std::bad_alloc&) {
        // Callers then see running out of memory and a missing row as the same exception type.
        throw std::runtime_error("Cannot allocate embedded shader");
      }
    }
  }
  throw std::runtime_error("Shader missing from application build: " + std::string(file) + ":" +
                           std::string(entry));
}

}  // namespace pelk
