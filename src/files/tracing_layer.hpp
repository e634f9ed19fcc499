#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelk {

// The traced floor plan under the plan view, saved with the workspace.
struct TracingLayer {
  bool visible = true;
  bool locked = true;
  bool windowOpen = false;  // the "Trace a floor plan" window; not saved
  float opacity = 0.35f;
  float width = 10.0f;           // m on the plan; the height follows the pixel aspect
  glm::vec2 origin{0.0f, 0.0f};  // m, plan position of the image corner
  std::string encoded;           // the imported file's bytes as lowercase hex; empty: none
  std::string name;
  uint32_t pixelsX = 1;
  uint32_t pixelsY = 1;
};

// The layer scaled about `first` so that the two points, `knownMetres` apart in reality, lie at
// that distance; nothing when the points nearly coincide (under 1 mm) or the width would leave
// 0.01..10000 m.
std::optional<TracingLayer> scaledTracingLayer(const TracingLayer& layer, glm::vec2 first,
                                               glm::vec2 second, float knownMetres);

// Longest hex text accepted: 32 MiB of image bytes.
constexpr std::size_t kMaxTracingHexChars = 67108864;

// Two lowercase hex digits per byte, high nibble first.
std::string encodeHex(std::string_view bytes);

// The bytes of a text from `encodeHex`; throws std::runtime_error "The saved tracing image is
// invalid." for an odd length, a text over kMaxTracingHexChars or any character outside 0-9a-f.
std::string decodeHex(std::string_view text);

}  // namespace pelk
