#pragma once
#include <filesystem>

namespace pelk {

// The file a document was opened from or saved to.
struct DocumentFile {
  std::filesystem::path path;  // empty for an unsaved project
};

}  // namespace pelk
