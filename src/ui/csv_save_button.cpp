/*
 * Draws a button that asks for a path and passes it to a save action, turning standard exceptions
 * into text in the caller's status string. The path reaches the same callback by two routes:
 * returned by the chooser at once, or delivered later. The CSV button only fixes the pattern and
 * extension.
 */
#include "ui/csv_save_button.hpp"

#include <exception>
#include <source_location>

#include "app/error_report.hpp"
#include "i18n/labels.hpp"
#include "platform/dialog.hpp"
#include "ui/widgets/controls.hpp"

namespace pelk {

void fileSaveButton(const FileChooser& choose, const char* label, const char* proposed,
                    const char* filterName, const char* pattern, const char* extension,
                    PathAction save, std::string& status) {
  if (!actionButton(label)) return;
  // The dialog may answer in a later frame; the status lives in a record that outlives it.
  std::string* shown = &status;
  // The callback owns the save action and catches exceptions itself, because a later answer runs
  // after the try block below has been left.
  const auto write = [save = std::move(save), shown](const std::filesystem::path& path) {
    try {
      save(path);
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
    const auto path = choose(std::move(request), write);
    // No value means the answer comes through the callback later, so writing here as well would
    // save twice.
    if (path && !path->empty()) write(*path);
  } catch (const std::exception& failure) {
    status = reportError(failure.what(), std::source_location::current());
  }
}

void csvSaveButton(const FileChooser& choose, const char* label, const char* proposed,
                   const char* filterName, PathAction save, std::string& status) {
  fileSaveButton(choose, label, proposed, filterName, "*.csv", "csv", std::move(save), status);
}

}  // namespace pelk
