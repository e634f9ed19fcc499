#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace pelk {

// The open state of every collapsible section, by section key (window identifier ":" item
// identifier, both in decimal). Process-wide, interface thread only. The section headers read and
// write it through `sectionKey` and `rememberSection`; the preferences and layouts keep it.
extern std::unordered_map<std::string, bool> rememberedSections;
// A remembered state changed since the preferences were last written or read.
extern bool rememberedSectionsChanged;
// Keys whose remembered state has been given to their widget since the last clear.
extern std::unordered_set<std::string> appliedSectionKeys;
// Set by the validation and capture runs: every section and card shows itself open and nothing
// is remembered.
extern bool sectionsForcedOpen;
// "One section at a time", and the identifier of the one card then allowed open (0 none).
extern bool accordion;
extern std::uint32_t accordionOpenId;

}  // namespace pelk
