#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/dialog_services.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"

namespace pelk {

// The document: the project with its file, its edit protocol and history (src/app/app_edit.cpp,
// app_undo.cpp), the save question and the per-frame project text.
struct DocumentState {
  Project project = blankProject();
  PlanGeometryCache planGeometry;  // hash 0 forces a new analysis
  std::vector<Project> undoStack;  // before-snapshots of finished edits, oldest first
  std::vector<Project> redoStack;  // states that undo left, the next one to redo last
  Project editBefore;              // valid only while `editPending`
  bool editPending = false;
  std::filesystem::path projectPath;  // empty for an unsaved project
  bool modified = false;
  bool deferLockRollback = false;     // set while the inspector panel is drawn
  bool lockRollbackDeferred = false;  // an edit was refused while rollbacks were deferred
  bool editChanged = false;           // `changed` accepted a change during the pending edit
  bool skipModifiedCheck = true;      // the first frame does not compare workspace snapshots
  bool workspaceApplied = false;      // one frame: this frame's workspace change is not the user's
  SaveQuestion saveQuestion;
  // The compact project JSON that the comparisons of one frame share, serialised at most once
  // per value of `frameSerial`, which the frame advances first thing.
  uint64_t frameSerial = 1;
  uint64_t projectJsonSerial = 0;
  std::string projectJsonText;
  // The state `changed` falls back on when it is called outside an edit: the last project known
  // valid with no edit pending. Whatever installs a new project outside the edit protocol, undo
  // and redo calls `discardEdit` afterwards.
  Project lastValidProject = project;
};

// `projectToJson` of the project as of this frame's first call.
const std::string& frameProjectJson(DocumentState& document);

}  // namespace pelk
