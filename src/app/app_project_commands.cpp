#include <source_location>
#include <stdexcept>
#include <system_error>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "app/recovery_texts.hpp"
#include "app/workspace_json.hpp"
#include "files/project_document.hpp"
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
  if (!document.projectPath.empty())
    request.proposed = cutUtf8(document.projectPath.string(), kMaxDialogPathBytes);
  request.filters = {{translate("Pelk project (*.pelk)"), "*.pelk"},
                     {translate("JSON (*.json)"), "*.json"}};
  request.defaultExtension = "pelk";
  return request;
}

std::optional<std::filesystem::path> App::chooseFile(
    FileDialogRequest request, std::function<void(const std::filesystem::path&)> later) {
  if (dialogs.fileDialog)
    if (std::optional<std::filesystem::path> answer = dialogs.fileDialog(request)) return answer;
  openFileBrowser(
      fileBrowser, std::move(request), std::move(later),
      document.projectPath.empty() ? std::filesystem::path() : document.projectPath.parent_path());
  return std::nullopt;
}

void App::openWorkspace(const std::filesystem::path& path) {
  ProjectDocument read = readProjectDocument(path);
  const bool hasWorkspace = !read.workspace.is_null();
  WorkspaceState state = workspaceFromJson(read.workspace, std::move(read.keptWorkspace));
  read.workspace = nullptr;
  // Everything is read and checked: only now does the App change.
  resetProject(std::move(read.project), false);
  applyWorkspace(state);
  document.projectPath = path;
  if (!hasWorkspace) plan.fitPlanRequested = true;
  mainWindow.status = "Project and workspace loaded. Transient waves restart from time zero.";
}

void App::loadFile() {
  askToSaveThen("Save your current project before opening another?", [this] {
    const auto open = [this](const std::filesystem::path& path) {
      try {
        openWorkspace(path);
      } catch (const std::exception& e) {
        mainWindow.status = reportError(e.what(), std::source_location::current());
      }
    };
    if (const auto path = chooseFile(projectFileRequest(document, false), open);
        path && !path->empty())
      open(*path);
  });
}

bool App::saveFile(bool saveAs, std::function<void()> thenSaved) {
  commitEdit(document);
  if (!saveAs && !document.projectPath.empty()) return saveProjectAs(document.projectPath);
  const auto path = chooseFile(projectFileRequest(document, true),
                               [this, thenSaved](const std::filesystem::path& target) {
                                 if (saveProjectAs(target) && thenSaved) thenSaved();
                               });
  return path && !path->empty() && saveProjectAs(*path);
}

bool App::saveProjectAs(const std::filesystem::path& target) {
  commitEdit(document);
  try {
    // A refused save touches nothing, the recovery store included.
    if (saveRefused()) throw std::runtime_error(kSaveRefusedWhileBusy);
    if (recovery.recoveryStore) backUpPreviousVersion(*this, target);
    saveProjectTo(target);
    document.projectPath = target;
    document.modified = false;
    if (recovery.recoveryStore) recovery.recoveryStore->removeMarker();
    mainWindow.status = "Saved project locally.";
    return true;
  } catch (const std::exception& e) {
    mainWindow.status = reportError(e.what(), std::source_location::current());
    return false;
  }
}

}  // namespace pelk
