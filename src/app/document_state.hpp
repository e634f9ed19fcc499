#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/plan_analysis.hpp"
#include "model/project.hpp"

namespace pelk {

constexpr size_t kMaxUndoEntries = 150;

struct SaveQuestion;       // app/save_question.hpp
struct DocumentFile;       // app/document_file.hpp

// The document: the project with its file, its edit protocol and history (src/app/app_edit.cpp,
// app_undo.cpp), the save question and the per-frame project text.
struct DocumentState {
  DocumentState();
  ~DocumentState();
  DocumentState(const DocumentState&) = delete;
  DocumentState& operator=(const DocumentState&) = delete;

  Project project = blankProject();
  PlanGeometryCache planGeometry;  // hash 0 forces a new analysis
  std::vector<Project> undoStack;  // before-snapshots of finished edits, oldest first
  std::vector<Project> redoStack;  // states that undo left, the next one to redo last
  Project editBefore;              // valid only while `editPending`
  bool editPending = false;
  std::unique_ptr<DocumentFile> file;  // never null; apart, as a path needs <filesystem>
  bool modified = false;
  bool deferLockRollback = false;     // set while the inspector panel is drawn
  bool lockRollbackDeferred = false;  // an edit was refused while rollbacks were deferred
  bool editChanged = false;           // `changed` accepted a change during the pending edit
  std::unique_ptr<SaveQuestion> saveQuestion;  // never null; apart, as its command needs <functional>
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

// The edit protocol (src/app/document_edit.cpp; `changed` in app/app_edit.hpp checks the
// change): beginEdit, change the project in place, changed, commitEdit when the gesture ends.
void beginEdit(DocumentState& document);
void commitEdit(DocumentState& document);
// After the inspector panel: performs the rollback refused while the panel was drawn.
void applyDeferredRollback(DocumentState& document);
// Drops a pending edit and takes the current project as the valid base of later edits.
void discardEdit(DocumentState& document);
bool isLocked(const DocumentState& document, std::string_view id);
bool touchesLockedElement(const Project& before, const Project& after);

// A saved setting of the workspace changed (the view's settings and camera, a study's settings
// and results, the guide, the saved regions, the tracing): the project has unsaved changes, as
// when an edit of the project is committed. Which view, tab, map, tool, window or field display
// is shown, and what is selected, is no change of the project and never comes here. Returns
// `changed`, so that a control reads `if (workspaceChanged(document, ui::SliderFloat(...)))`.
inline bool workspaceChanged(DocumentState& document, bool changed = true) {
  if (changed) document.modified = true;
  return changed;
}

// One short line, in the interface language, for the change from before to after.
std::string describeEdit(const Project& before, const Project& after);
// `projectToJson` of the project as of this frame's first call.
const std::string& frameProjectJson(DocumentState& document);

// "{:.2f} m", or the length in feet with the translated "ft" in an imperial project
// (src/app/plan_transform.cpp).
std::string formatLength(const DocumentState& document, float metres);

}  // namespace pelk
