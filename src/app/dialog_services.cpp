#include "app/dialog_services.hpp"

#include "i18n/translation.hpp"
#include "platform/dialog.hpp"

namespace pelk {

namespace {

std::filesystem::path desktopProjectFile(bool save, const std::filesystem::path& proposed) {
  FileDialogRequest request;
  request.save = save;
  request.proposed = proposed;
  request.filters = {{translate("Pelk project (*.pelk)"), "*.pelk"},
                     {translate("JSON (*.json)"), "*.json"}};
  request.defaultExtension = "pelk";
  return desktopFileDialog(request).value_or(std::filesystem::path());
}

}  // namespace

DialogServices desktopDialogServices() {
  return {desktopProjectFile,
          [](const FileDialogRequest& request) {
            return desktopFileDialog(request).value_or(std::filesystem::path());
          },
          [](const std::string&, const std::string&) { return DialogAnswer::cancel; }};
}

}  // namespace pelk
