/*
 * Checks that applying an assembly preset to a wall is a single undoable edit and that a locked or
 * unknown wall is left alone. Each test loads the test plan, writes the starting state straight
 * into the project and calls discardEdit before the preset, so the undo stack afterwards counts
 * just what applyAssemblyPreset did. The wall, the undo stack and the status text are then read
 * back from the same App.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/app_wall_materials.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "builders.hpp"

namespace pelk {
namespace {

using testing::loadTestPlan;

TEST(AssemblyPresetEdit, EachPresetIsOneUndoStepThatUndoTakesBack) {
  struct Case {
    int32_t preset;
    std::size_t layers;
    int32_t material;
    float thickness;
  };
  const Case cases[] = {{1, 3, 0, 0.1f}, {2, 3, 1, 0.25f}, {0, 0, 2, 0.18f}};
  App app;
  loadTestPlan(app);
  app.document.project.walls[1].material = 2;
  discardEdit(app.document);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    // From a layered wall, so that every preset changes the wall.
    app.document.project.walls[1].layers = {test::layer(0.12f, 3.0f, 0.01f),
                                            test::layer(0.06f, 1.0f)};
    discardEdit(app.document);
    app.document.undoStack.clear();
    const Wall before = app.document.project.walls[1];
    applyAssemblyPreset(app, app.document.project.walls[1], c.preset);
    const Wall& wall = app.document.project.walls[1];
    EXPECT_EQ(wall.layers.size(), c.layers);
    // Preset 0 removes the layers and keeps the wall's material, while presets 1 and 2 bring their
    // own.
    EXPECT_EQ(wall.material, c.preset == 0 ? before.material : c.material);
    EXPECT_FLOAT_EQ(wall.thickness, c.thickness);
    EXPECT_EQ(app.document.undoStack.size(), 1u);
    EXPECT_FALSE(app.document.editPending);
    EXPECT_TRUE(app.document.modified);
    undo(app);
    // Looked up again, since undo may replace the walls and leave the earlier reference dangling.
    EXPECT_EQ(app.document.project.walls[1].layers.size(), before.layers.size());
    EXPECT_EQ(app.document.project.walls[1].material, before.material);
    EXPECT_FLOAT_EQ(app.document.project.walls[1].thickness, before.thickness);
  }
}

TEST(AssemblyPresetEdit, ALockedWallKeepsItsThicknessAndAnUnknownWallIsNoEdit) {
  App app;
  loadTestPlan(app);
  app.document.project.lockedElements = {"w2"};
  discardEdit(app.document);
  applyAssemblyPreset(app, app.document.project.walls[1], 1);
  EXPECT_TRUE(app.document.project.walls[1].layers.empty());
  EXPECT_FLOAT_EQ(app.document.project.walls[1].thickness, 0.18f);
  EXPECT_EQ(app.mainWindow.status, kLockedElementStatus);
  EXPECT_TRUE(app.document.undoStack.empty());

  Wall stranger = app.document.project.walls[0];
  // The copy matches wall 0 in all but its id, so a lookup by anything else would edit wall 0.
  stranger.id = "nowhere";
  applyAssemblyPreset(app, stranger, 2);
  EXPECT_TRUE(app.document.project.walls[0].layers.empty());
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.editPending);
}

}  // namespace
}  // namespace pelk
