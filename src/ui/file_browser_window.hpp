#pragma once
#include "app/file_browser.hpp"

namespace pelk {

// PELK's own file browser, a modal popup while `browser.open`: folders, entries, the name field,
// the replace question and the accept and cancel buttons.
void fileBrowserWindow(FileBrowser& browser);

}  // namespace pelk
