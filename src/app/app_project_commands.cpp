#include "app/app_project_commands.hpp"

#include <source_location>
#include <stdexcept>
#include <system_error>

#include "app/app.hpp"
#include "app/app_workspace.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/recovery_texts.hpp"
#include "app/workspace_json.hpp"
#include "files/project_document.hpp"
#include "files/project_file.hpp"
#include "i18n/translation.hpp"
#include "platform/utf8.hpp"

namespace pelk {

namespace {

constexpr std::size_t kMaxDialogPathBytes = 32767;

// The previous version of a project file goes to the recovery store before it is overwritten,
// its bytes as they are: nothing of it is parsed. A failure only leaves a notice: the save
// itself goes on.
void backUpPreviousVersion(App& app, const std::filesystem::path& target) {
  std::error_code error;
  const auto status = std::filesystem::status(target, error);
  if (error && error != std::errc::no_such_file_or_directory &&
      error != std::errc::not_a_directory)
    throw std::filesystem::filesystem_error("Cannot read the project file", target, error);
  if (!std::filesystem::is_regular_file(status)) return;
  try {
    app.recovery.recoveryStore->writeCopyOf(target);
  } catch (const std::exception&) {
    app.recovery.recoveryMessage = kBackupFailed;
    return;
  }
  refreshRecoveryList(app.recovery);  // an open "Recover a project" window lists the new copy
}

}  // namespace

FileDialogRequest projectFileRequest(const DocumentState& document, bool save) {
  FileDialogRequest request;
  request.save = save;
  if (!document.file->path.empty())
    request.proposed = cutUtf8(document.file->path.string(), kMaxDialogPathBytes);
  request.filters = {{translate("Pelk project (*.pelk)"), "*.pelk"},
                     {translate("JSON (*.json)"), "*.json"}};
  request.defaultExtension = "pelk";
  return request;
}

std::optional<std::filesystem::path> chooseFile(
    App& app, FileDialogRequest request, std::function<void(const std::filesystem::path&)> later) {
  if (app.dialogs.fileDialog)
    if (std::optional<std::filesystem::path> answer = app.dialogs.fileDialog(request))
      return answer;
  openFileBrowser(app.fileBrowser, std::move(request), std::move(later),
                  app.document.file->path.empty() ? std::filesystem::path()
                                                   : app.document.file->path.parent_path());
  return std::nullopt;
}

void openWorkspace(App& app, const std::filesystem::path& path) {
  ProjectDocument read = readProjectDocument(path);
  const bool hasWorkspace = !read.workspace.is_null();
  WorkspaceState state = workspaceFromJson(read.workspace, std::move(read.keptWorkspace));
  read.workspace = nullptr;
  // Everything is read and checked: only now does the App change.
  resetProject(app, std::move(read.project), false);
  applyWorkspace(app, state);
  app.document.file->path = path;
  if (!hasWorkspace) app.plan.fitPlanRequested = true;
  app.mainWindow.status = "Project and workspace loaded. Transient waves restart from time zero.";
}

void loadFile(App& app) {
  askToSaveThen(app, "Save your current project before opening another?", [&app] {
    const auto open = [&app](const std::filesystem::path& path) {
      try {
        openWorkspace(app, path);
      } catch (const std::exception& e) {
        app.mainWindow.status = reportError(e.what(), std::source_location::current());
      }
    };
    if (const auto path = chooseFile(app, projectFileRequest(app.document, false), open);
        path && !path->empty())
      open(*path);
  });
}

bool saveFile(App& app, bool saveAs, std::function<void()> thenSaved) {
  commitEdit(app.document);
  if (!saveAs && !app.document.file->path.empty())
    return saveProjectAs(app, app.document.file->path);
  const auto path = chooseFile(app, projectFileRequest(app.document, true),
                               [&app, thenSaved](const std::filesystem::path& target) {
                                 if (saveProjectAs(app, target) && thenSaved) thenSaved();
                               });
  return path && !path->empty() && saveProjectAs(app, *path);
}

void saveProjectTo(App& app, const std::filesystem::path& target) {
  // Anything still running could change the project or the workspace behind the file.
  if (app.saveRefused()) throw std::runtime_error(kSaveRefusedWhileBusy);
  // The guide section with its settings written in is kept as if read, so that later copies and
  // saves need not write it anew. Refused, like anything the reader would refuse, before a file
  // is touched.
  app.savedGuide = app.guideWorkspace();
  saveProjectFile(app.document.project, target, workspaceText(app));
}

bool saveProjectAs(App& app, const std::filesystem::path& target) {
  commitEdit(app.document);
  try {
    // A refused save touches nothing, the recovery store included.
    if (app.saveRefused()) throw std::runtime_error(kSaveRefusedWhileBusy);
    if (app.recovery.recoveryStore) backUpPreviousVersion(app, target);
    saveProjectTo(app, target);
    app.document.file->path = target;
    app.document.modified = false;
    if (app.recovery.recoveryStore) {
      app.recovery.recoveryStore->removeMarker();
      try {
        app.recovery.recoveryStore->removeLeftovers();
      } catch (const std::exception&) {
        // The file is saved; the folder is tidied at the next copy or start.
      }
    }
    app.mainWindow.status = "Saved project locally.";
    return true;
  } catch (const std::exception& e) {
    app.mainWindow.status = reportError(e.what(), std::source_location::current());
    return false;
  }
}

}  // namespace pelk
