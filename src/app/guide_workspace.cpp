/*
 * Moves the guide's persistent settings between the live state and the workspace's JSON. Loading
 * goes from kept members through readGuideSettings to applyGuideSettings; saving goes from
 * guideSettingsOf to guideSection, which compares the settings with the section as read before
 * writing anything. The parsed members and the text of a rebuilt section get the same nine values,
 * so the two agree.
 */
#include "app/guide_workspace.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "files/json_members.hpp"
#include "files/workspace_limits.hpp"
#include "platform/json_input.hpp"

namespace pelk {

using nlohmann::json;

namespace {

json settingsJson(const GuideSettings& s) {
  using json_members::write;
  // Each inner pair starts with a string, so the list becomes a JSON object. The names must match
  // those in readGuideSettings.
  return {{"hasArea", s.hasArea},
          {"saved", s.saved},
          {"low", write(s.low)},
          {"high", write(s.high)},
          {"emitter", s.emitter},
          {"quality", write(s.quality)},
          {"resultView", write(s.resultView)},
          {"base", write(s.base)},
          {"depth", write(s.depth)}};
}

}  // namespace

// Filled by position: swapping neighbours of one type, such as low and high, would still compile.
GuideSettings guideSettingsOf(const GuidedFieldState& g) {
  return {g.hasArea, g.saved, g.low, g.high, g.emitter, g.quality, g.resultView, g.base, g.depth};
}

// Run state such as stage, snapshot and cubeIntervals is left alone.
void applyGuideSettings(GuidedFieldState& g, const GuideSettings& s) {
  g.hasArea = s.hasArea;
  g.saved = s.saved;
  g.low = s.low;
  g.high = s.high;
  g.emitter = s.emitter;
  g.quality = s.quality;
  g.resultView = s.resultView;
  g.base = s.base;
  g.depth = s.depth;
}

bool guideRead(const KeptJson& kept) { return kept.text && keptMembers(kept).is_object(); }

GuideSettings readGuideSettings(const json& o) {
  using json_members::readMember;
  GuideSettings s;
  readMember(o, "hasArea", s.hasArea);
  readMember(o, "saved", s.saved);
  readMember(o, "low", s.low);
  readMember(o, "high", s.high);
  readMember(o, "emitter", s.emitter);
  readMember(o, "quality", s.quality);
  readMember(o, "resultView", s.resultView);
  readMember(o, "base", s.base);
  readMember(o, "depth", s.depth);
  return s;
}

KeptJson guideSection(const KeptJson& read, const GuideSettings& now) {
  // guideRead comes first, so only an object is read here. A NaN equals nothing, so it goes on to
  // the validation below.
  if (guideRead(read) && readGuideSettings(keptMembers(read)) == now) return read;
  const json settings = settingsJson(now);
  validateWorkspaceJson(settings, 1);  // a value that is not finite is refused, not written
  std::vector<std::pair<std::string, std::string>> values;
  // Each value becomes compact JSON text, such as "true" for hasArea.
  for (const auto& [name, value] : settings.items())
    values.emplace_back(name, value.dump(-1, ' ', false, json::error_handler_t::strict));
  KeptJson guide;
  // The read members are the nine settings alone (the reader builds nothing else of the section).
  json members = keptMembers(read).is_object() ? keptMembers(read) : json::object();
  members.update(settings);
  guide.members = std::make_shared<const json>(std::move(members));
  // Without earlier text, the nine members go into an empty object.
  guide.text = std::make_shared<const std::string>(
      withTopLevelMembers(read.text ? std::string_view(*read.text) : "{}", values));
  return guide;
}

}  // namespace pelk
