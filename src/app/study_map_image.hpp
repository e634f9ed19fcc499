#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

#include "model/elements.hpp"

namespace pelk {

// What the cells of a study map image show.
struct StudyMapMode {
  enum Kind : int32_t {
    levels = 0,      // dBm on the coverage ramp over -95..-30
    difference = 1,  // dB, green for a gain and red for a loss, full at 15 dB
    spread = 2,      // dB, amber, full at 20 dB
    fraction = 3,    // 0..1, red to green
  };
};

// One opaque pixel per cell, packed as the draw lists take colours (red in the lowest byte), in
// the order of the values, first row at the top. A cell whose flag is clear, whose value is not
// finite or missing is hatched (modes 0 to 2) or dark (mode 3).
std::vector<std::uint32_t> studyMapPixels(const std::vector<float>& values,
                                          const std::vector<std::uint8_t>& flags, int32_t side,
                                          int32_t mode);

// The image size for a requested size: the rectangle's aspect kept, at least 80 px each way.
glm::vec2 studyMapImageSize(glm::vec2 requested, PlanPoint low, PlanPoint high);

}  // namespace pelk
