#pragma once
#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>

#include "app/guided_field_state.hpp"
#include "app/workspace_state.hpp"

namespace pelk {

// The nine settings of the workspace's "guide" section.
struct GuideSettings {
  bool hasArea = false;
  bool saved = false;
  glm::vec2 low{0.0f, 0.0f};
  glm::vec2 high{0.0f, 0.0f};
  int32_t emitter = 0;
  GuideDetail quality = GuideDetail::quickPreview;
  ViewMode resultView = ViewMode::split;
  float base = 0.1f;
  float depth = 0.2f;
  bool operator==(const GuideSettings&) const = default;
};

GuideSettings guideSettingsOf(const GuidedFieldState& guide);
void applyGuideSettings(GuidedFieldState& guide, const GuideSettings& settings);

// Whether a section was read (its text and its read members are there).
bool guideRead(const KeptJson& kept);
// The settings of a section the workspace reader checked.
GuideSettings readGuideSettings(const nlohmann::json& members);

// The section to write for these settings: the section as read when they are unchanged (spelling
// and all); otherwise its text with the nine members replaced, so that members this version does
// not know stay as they were. Only the section's top level is scanned, so that a large member
// kept there costs a copy of its text, never a parse. A value that is not finite is refused with
// the workspace reader's sentence.
KeptJson guideSection(const KeptJson& read, const GuideSettings& now);

}  // namespace pelk
