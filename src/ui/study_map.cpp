// A frozen coverage map of the exploration studies as an image with its plan drawn over it.
#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/exploration_state.hpp"
#include "app/exploration_view_state.hpp"
#include "app/study_map_image.hpp"
#include "i18n/element_name.hpp"
#include "i18n/translation.hpp"
#include "render/imgui_renderer.hpp"
#include "render/renderer.hpp"
#include "ui/floating_windows.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

// IM_COL32 takes red, green, blue and alpha from 0 to 255. Walls use alpha 230, so a little of the
// map shows through them, while the other marks are opaque.
constexpr ImU32 kWallColour = IM_COL32(226, 236, 245, 230);
constexpr ImU32 kOpenOpeningColour = IM_COL32(55, 225, 170, 255);
constexpr ImU32 kClosedOpeningColour = IM_COL32(255, 181, 80, 255);
constexpr ImU32 kEmitterColour = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kTargetColour = IM_COL32(255, 110, 203, 255);
constexpr ImU32 kRankDiscColour = IM_COL32(17, 33, 41, 255);
constexpr ImU32 kRankTextColour = IM_COL32(100, 245, 195, 255);
// Upper limit on ranked points drawn; a shorter ranking ends the loop earlier.
constexpr int kRankedShown = 5;

// Linear search by id in which the first match wins. The pointer refers into project.walls, so it
// holds only while that vector is unchanged; nullptr means no wall has the id.
const Wall* hostWall(const Project& project, const std::string& id) {
  for (const Wall& wall : project.walls)
    if (wall.id == id) return &wall;
  return nullptr;
}

// The snapshot's own plan over the image, and the placement marks on the placement tab.
void drawPlanOver(const ExplorationState& s, const CoverageSnapshot& snapshot, ImVec2 min, ImVec2 size) {
  // Linear map from plan to screen: snapshot.low lands on min and snapshot.high on min + size, so
  // the two must differ on both axes. With low.x 0, high.x 10, min.x 100 and size.x 400, p.x 2.5
  // gives 100 + 0.25 * 400 = 200. y is not flipped: a larger plan y is lower on screen.
  const auto screen = [&](PlanPoint p) {
    return ImVec2(min.x + (p.x - snapshot.low.x) / (snapshot.high.x - snapshot.low.x) * size.x,
                  min.y + (p.y - snapshot.low.y) / (snapshot.high.y - snapshot.low.y) * size.y);
  };
  ImDrawList* list = ImGui::GetWindowDrawList();
  // Passing true intersects this with the current clip rectangle, so marks near the edge stay
  // inside both the map and the enclosing window.
  list->PushClipRect(min, ImVec2(min.x + size.x, min.y + size.y), true);
  const Project& project = snapshot.project;
  for (const Wall& wall : project.walls)
    list->AddLine(screen(wall.a), screen(wall.b), kWallColour, 2.0f);
  for (const Opening& opening : project.openings) {
    const Wall* wall = hostWall(project, opening.wall);
    if (!wall) continue;
    const PlanPoint along = wall->b - wall->a;
    const float length = glm::length(along);
    // The next line divides by this length.
    if (length <= 0.0f) continue;
    // opening.center is a fraction of the wall, while width is a plan length, so the half width is
    // turned into a fraction too. On a wall 4 long, an opening of width 1 at center 0.5 has half
    // 0.125 and runs from 0.375 to 0.625.
    const float half = 0.5f * opening.width / length;
    list->AddLine(screen(wall->a + (opening.center - half) * along),
                  screen(wall->a + (opening.center + half) * along),
                  opening.open ? kOpenOpeningColour : kClosedOpeningColour, 4.0f);
  }
  if (project.hasEmitter) list->AddCircleFilled(screen(project.primarySource.pos), 5.0f, kEmitterColour);
  // These marks come from the live state s, unlike the walls and openings, which come from the
  // snapshot.
  if (s.tab == ExplorationTab::placement) {
    for (PlanPoint target : s.scoredTargets) list->AddCircle(screen(target), 6.0f, kTargetColour, 12, 2.0f);
    for (int i = 0; i < kRankedShown && i < int(s.ranking.size()); ++i) {
      const ImVec2 at = screen(s.ranking[std::size_t(i)].point);
      list->AddCircleFilled(at, 10.0f, kRankDiscColour);
      const std::string rank = std::to_string(i + 1);
      // The fixed offset roughly centres one digit in the disc, which suits ranks 1 to 5.
      list->AddText(ImVec2(at.x - 4.0f, at.y - 7.0f), kRankTextColour, rank.c_str());
    }
  }
  list->PopClipRect();
}

}  // namespace

// Builds the slot's texture at most once, then draws it with the plan on top. values, flags and
// mode are read only while the slot is empty, so new data for the same slot shows only after its
// texture has been cleared.
void drawStudyMap(ExplorationState& s, ExplorationViewState& view, Renderer& renderer,
                  const CoverageSnapshot& snapshot, const std::vector<float>& values,
                  const std::vector<std::uint8_t>& flags, int32_t slot, int32_t mode,
                  glm::vec2 requested, bool caption) {
  GlTexture& texture = view.studyMapTextures.at(std::size_t(slot));
  if (!texture && renderer.context) {
    const std::vector<std::uint32_t> pixels = studyMapPixels(values, flags, snapshot.side, mode);
    GlTexture image = createGlTexture2d(snapshot.side, snapshot.side, GlFormat::rgba8);
    renderer.check("Study map texture");
    uploadGlTexture(image, pixels.data());
    renderer.check("Study map view");
    // The slot is filled last, so an exception in the steps above leaves it empty and the next
    // call tries again.
    texture = std::move(image);
  }
  const glm::vec2 fitted = studyMapImageSize(requested, snapshot.low, snapshot.high);
  const ImVec2 size(fitted.x, fitted.y);
  // Taken before the item is submitted, because Image and Dummy move the cursor. The plan is drawn
  // from this same corner and size, which keeps it aligned with the image.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  if (texture) {
    ImGui::Image(imguiTextureId(texture), size, ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));
  } else {
    ImGui::Dummy(size);  // no graphics device: the plan alone
  }
  s.mapImageMin = {min.x, min.y};
  s.mapImageSize = {size.x, size.y};
  // Refers to the last submitted item, so it has to stay ahead of the caption text.
  s.mapImageHovered = ImGui::IsItemHovered();
  drawPlanOver(s, snapshot, min, size);
  if (!caption) return;
  ui::StyleColors dim(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
  textTranslated("X %.1f to %.1f m | Y %.1f to %.1f m", snapshot.low.x, snapshot.high.x,
                 snapshot.low.y, snapshot.high.y);
  const Source& emitter = snapshot.project.primarySource;
  textTranslated("%s | %.2f GHz | %.1f dBm TX | RX %.2f m", shownElementName(emitter.name).c_str(),
                 emitter.frequency, emitter.power, snapshotHeight(snapshot));
}

}  // namespace pelk
