/*
 * Defines the process-wide section state; a run starts with nothing remembered or applied and no
 * card open.
 */
#include "interface/remembered_sections.hpp"

namespace pelk {

std::unordered_map<std::string, bool> rememberedSections;
bool rememberedSectionsChanged = false;
std::unordered_set<std::string> appliedSectionKeys;
bool sectionsForcedOpen = false;
bool accordion = false;
std::uint32_t accordionOpenId = 0;

}  // namespace pelk
