#include "app/dialog_services.hpp"

#include "platform/dialog.hpp"

namespace pelk {

DialogServices desktopDialogServices() {
  return {desktopFileDialog,
          [](const std::string&, const std::string&) { return DialogAnswer::cancel; }};
}

}  // namespace pelk
