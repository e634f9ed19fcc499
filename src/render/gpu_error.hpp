#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelk {

// GL error codes that choose the prefix of a GPU error.
constexpr std::uint32_t kGlNoError = 0;
constexpr std::uint32_t kGlInvalidOperation = 0x0502;
constexpr std::uint32_t kGlOutOfMemory = 0x0505;
constexpr std::uint32_t kGlContextLost = 0x0507;

// "GL_OUT_OF_MEMORY" for 0x0505...; reset statuses by their names too; "unknown" otherwise.
std::string_view glCodeName(std::uint32_t code);

// The one constructor of GPU errors: "Graphics device interrupted. " for a lost context or a
// non-zero reset status, "GPU memory allocation failed. " for GL_OUT_OF_MEMORY, else
// "Graphics operation failed. ", followed by the detail.
std::runtime_error makeGpuError(std::uint32_t glError, std::uint32_t resetStatus,
                                std::string_view detail);

}  // namespace pelk
