/*
 * Checks that a captured emitter group comes apart properly when it is edited through the app. The
 * fixture builds a valid project in which primary source "a" holds both the region and the pattern
 * of the group, and takes it as the baseline. The tests then delete the member, delete the owner
 * or copy the owner by three routes. They look at which emitters still carry a capture and at how
 * many undo steps were recorded.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/app.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_selection_edit.hpp"
#include "app/document_state.hpp"
#include "builders.hpp"
#include "files/project_fixture.hpp"
#include "model/elements.hpp"
#include "model/selection_edit.hpp"
#include "studies/building_feedback.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

// Emitter "a" owns a captured group with the disabled member "b" and carries its pattern.
Project capturedGroup() {
  Project p = test::planOf({}, {3.0f, 2.5f});
  p.furniture = {test::box("f1", {1.5f, 1.25f}, {0.5f, 0.5f}, {.height = 1.0f})};
  p.furniture[0].name = "Box";
  p.primarySource.id = "a";
  Source b = p.primarySource;
  b.id = "b";
  b.pos = {3.5f, 2.75f};
  // The member is silent while the group stands, which is what lets the owner test see it switched
  // back on.
  b.enabled = false;
  p.extraSources = {b};
  HybridRegion region = describeLocalRegion(p, {1.0, 1.0, -1.0}, {5.0, 3.0, 3.0});
  region.sourceMembers = {"a", "b"};
  // The member list has to be filled first, because the state text is made for exactly the ids
  // passed in.
  region.sourceState = sourceStateText(p, region.sourceMembers);
  p.primarySource.localRegion = std::make_shared<const HybridRegion>(region);
  p.polarizedAntennas = true;
  p.primarySource.radiationPattern = test::patternAt(p.primarySource);
  return p;
}

class CapturedGroupEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    app.document.project = capturedGroup();
    ASSERT_NO_THROW(validateProject(app.document.project));
    // The project was written directly, outside an edit. Taking it as the baseline here makes the
    // undo counts in the tests start from zero.
    discardEdit(app.document);
  }
  App app;
};

TEST_F(CapturedGroupEdits, DeletingAMemberReleasesTheGroup) {
  ASSERT_TRUE(deleteElement(app, ElementKind::emitter, "b"));
  ASSERT_EQ(app.document.project.emitterCount(), 1);
  EXPECT_EQ(app.document.project.primarySource.id, "a");
  EXPECT_FALSE(app.document.project.primarySource.localRegion);
  EXPECT_FALSE(app.document.project.primarySource.radiationPattern);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
}

TEST_F(CapturedGroupEdits, DeletingTheOwnerLetsTheMemberTransmitAgain) {
  app.selection.multiSelection = {{ElementKind::emitter, "a"}};
  ASSERT_TRUE(editSelection(app, SelectionEditMode::remove, {0.0f, 0.0f}));
  ASSERT_EQ(app.document.project.emitterCount(), 1);
  // "b" moves up from the further sources into the primary slot.
  EXPECT_EQ(app.document.project.primarySource.id, "b");
  EXPECT_TRUE(app.document.project.primarySource.enabled);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
}

TEST_F(CapturedGroupEdits, CopiesOfTheOwnerCarryNoCapture) {
  ASSERT_TRUE(duplicateElement(app, ElementKind::emitter, "a"));
  // Index 0 is "a" and index 1 is "b", so the new copy sits at index 2.
  ASSERT_EQ(app.document.project.emitterCount(), 3);
  EXPECT_FALSE(app.document.project.emitter(2).localRegion);
  EXPECT_FALSE(app.document.project.emitter(2).radiationPattern);
  EXPECT_TRUE(app.document.project.primarySource.localRegion);  // the original keeps its capture

  addEmitter(app);  // a copy of the active one, the copy just made
  app.document.project.activeEmitter = 0;
  // Absorbs the direct change of the active emitter, which would otherwise count as part of the
  // next edit.
  discardEdit(app.document);
  addEmitter(app);  // a copy of the owner
  ASSERT_EQ(app.document.project.emitterCount(), 5);
  EXPECT_FALSE(app.document.project.emitter(4).localRegion);
  EXPECT_FALSE(app.document.project.emitter(4).radiationPattern);

  app.selection.multiSelection = {{ElementKind::emitter, "a"}};
  ASSERT_TRUE(editSelection(app, SelectionEditMode::duplicate, {0.0f, 0.0f}));
  ASSERT_EQ(app.document.project.emitterCount(), 6);
  EXPECT_FALSE(app.document.project.emitter(5).localRegion);
  EXPECT_FALSE(app.document.project.emitter(5).radiationPattern);
  // One step per copy: a duplicate, two additions and a selection duplicate.
  EXPECT_EQ(app.document.undoStack.size(), 4u);
}

}  // namespace
}  // namespace pelk
