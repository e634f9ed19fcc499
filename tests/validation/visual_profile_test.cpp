/*
 * Checks the scene and the drawing used for the visual profile: wall positions in the generated
 * lattice, and whether the front overlays emit vertices. The overlay tests draw into a hand-made
 * ImGui draw list without a window and judge by vertex counts alone. That list takes its shared
 * data from the current ImGui context, so the fixture creates one before each test and destroys it
 * afterwards.
 */
#include "validation/visual_profile.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <set>
#include <string>

namespace pelk {
namespace {

TEST(VisualProfileScene, IsASquareLatticeOfFullLengthWallsHalfAMetreApart) {
  const Project scene = visualProfileScene(128);
  ASSERT_EQ(scene.walls.size(), 128u);
  std::set<std::string> ids;
  for (const Wall& wall : scene.walls) ids.insert(wall.id);
  EXPECT_EQ(ids.size(), 128u);
  // Pairs: the wall along y at x = 0.5 i, then the wall along x at y = 0.5 i, 32 m long.
  const Wall& along = scene.walls[2 * 63];
  // 128 walls make 64 pairs, so pair 63 is the last and lies at 0.5 x 63 = 31.5 m.
  const Wall& across = scene.walls[2 * 63 + 1];
  EXPECT_EQ(along.a, PlanPoint(31.5f, 0.0f));
  EXPECT_EQ(along.b, PlanPoint(31.5f, 32.0f));
  EXPECT_EQ(across.a, PlanPoint(0.0f, 31.5f));
  EXPECT_EQ(across.b, PlanPoint(32.0f, 31.5f));
  EXPECT_FLOAT_EQ(along.thickness, 0.08f);
  EXPECT_FALSE(along.rfOpaqueScreen || along.continuousAssembly);
  EXPECT_EQ(scene.primarySource.pos, PlanPoint(0.25f, 0.25f));
  EXPECT_EQ(scene.currentReceiver.position.x, 3.0f);
  EXPECT_EQ(scene.currentReceiver.position.y, 3.0f);
}

class VisualProfileOverlays : public testing::Test {
 protected:
  void SetUp() override { context = ImGui::CreateContext(); }
  void TearDown() override { ImGui::DestroyContext(context); }

  // Vertices drawn by both overlays at 12 ns on the 32-wall lattice.
  int overlayVertices(const ViewSettings& view) {
    const Project scene = visualProfileScene(32);
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.PushClipRect({0.0f, 0.0f}, {1280.0f, 720.0f});
    const PlanScreen overlay({20.0f, 20.0f}, 650.0f / 10.0f);
    drawEmitterFronts(&list, scene, {-1.0f, -1.0f, 9.0f, 9.0f}, 12.0f, view, overlay);
    const int fronts = list.VtxBuffer.Size;
    drawWallFronts(&list, scene, 12.0f, view, overlay);
    // Both overlays share one list; subtracting the count before the second call leaves the
    // contacts' own share.
    contactVertices = list.VtxBuffer.Size - fronts;
    return list.VtxBuffer.Size;
  }

  ImGuiContext* context = nullptr;
  int contactVertices = 0;
};

TEST_F(VisualProfileOverlays, DrawFrontsAndContactsOnlyWhileTheyAreShown) {
  ViewSettings view = visualProfileView();
  EXPECT_GT(overlayVertices(view), 0);
  EXPECT_GT(contactVertices, 0);

  view.contacts = false;
  // Called for its side effect on contactVertices.
  overlayVertices(view);
  EXPECT_EQ(contactVertices, 0);

  view = visualProfileView();
  view.visible = false;
  EXPECT_EQ(overlayVertices(view), 0);
}

}  // namespace
}  // namespace pelk
