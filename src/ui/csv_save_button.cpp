#include "ui/csv_save_button.hpp"

#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "i18n/labels.hpp"
#include "ui/widgets/controls.hpp"

namespace pelk {

void fileSaveButton(App& app, const char* label, const char* proposed, const char* filterName,
                    const char* pattern, const char* extension,
                    void (App::*save)(const std::filesystem::path&), std::string& status) {
  if (!actionButton(label)) return;
  // The dialog may answer in a later frame; the status lives in the App, which outlives it.
  std::string* shown = &status;
  const auto write = [&app, save, shown](const std::filesystem::path& path) {
    try {
      (app.*save)(path);
    } catch (const std::exception& failure) {
      *shown = reportError(failure.what(), std::source_location::current());
    }
  };
  try {
    FileDialogRequest request;
    request.save = true;
    request.proposed = proposed;
    request.filters = translateFilterList({{filterName, pattern}});
    request.defaultExtension = extension;
    const auto path = app.chooseFile(std::move(request), write);
    if (path && !path->empty()) write(*path);
  } catch (const std::exception& failure) {
    status = reportError(failure.what(), std::source_location::current());
  }
}

void csvSaveButton(App& app, const char* label, const char* proposed, const char* filterName,
                   void (App::*save)(const std::filesystem::path&), std::string& status) {
  fileSaveButton(app, label, proposed, filterName, "*.csv", "csv", save, status);
}

}  // namespace pelk
