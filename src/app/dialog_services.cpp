/*
 * Leaves the yes / no / cancel callback empty beside the desktop file dialog.
 */
#include "app/dialog_services.hpp"

#include "platform/dialog.hpp"

namespace pelk {

DialogServices desktopDialogServices() {
  return {desktopFileDialog, {}};
}

}  // namespace pelk
