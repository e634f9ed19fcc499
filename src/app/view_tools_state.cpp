// The camera tour's saved viewpoints.
#include "app/view_tools_state.hpp"

#include <cstring>
#include <string>

#include "app/workspace_state.hpp"
#include "i18n/translation.hpp"

namespace pelk {

// A typed name is measured with a cap of kMaxViewpointNameBytes, so it never exceeds the length
// that viewpointValid accepts on reading.
void saveViewpoint(ViewToolsState& viewTools, Viewpoint pose) {
  if (viewTools.tourViewpoints.size() >= kMaxViewpoints) return;
  const std::size_t typed = strnlen(viewTools.viewNameBuffer.data(), kMaxViewpointNameBytes);
  // An unnamed viewpoint is numbered by its place: with two held, the next gets the number 3.
  pose.name = typed > 0 ? std::string(viewTools.viewNameBuffer.data(), typed)
                        : translate("View ") + std::to_string(viewTools.tourViewpoints.size() + 1);
  viewTools.tourViewpoints.push_back(std::move(pose));
  viewTools.viewNameBuffer.fill('\0');
}

}  // namespace pelk
