#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pelk {

// One row of the embedded shader table: SPIR-V compiled from shaders/<file> for one entry point.
// The profile ("cs_5_0", "vs_4_0"...) is kept as the stage tag of the row.
struct EmbeddedShader {
  const char* file = "";
  const char* entry = "";
  const char* profile = "";
  const std::uint8_t* bytecode = nullptr;
  std::size_t size = 0;
};

// Generated at build time from shaders/shader_table.txt, in table order.
extern const EmbeddedShader kEmbeddedShaders[];
extern const std::size_t kEmbeddedShaderCount;

// A copy of the SPIR-V of the row matching the file name of `path` (folder ignored, '/' or '\\'),
// `entry` and `profile`; throws "Shader missing from application build: FILE:ENTRY" otherwise.
std::vector<std::uint8_t> loadEmbeddedShader(std::string_view path, std::string_view entry,
                                             std::string_view profile);

}  // namespace pelk
