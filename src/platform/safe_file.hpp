#pragma once
#include <filesystem>
#include <string_view>

namespace pelk {

struct SafeWriteOptions {
  // Keep the previous file as target + backupSuffix before it is replaced.
  bool keepBackup = false;
  std::string_view backupSuffix = ".bak";
};

// Writes bytes to a sibling created exclusively, flushes it to disk, renames it over the target
// and flushes the folder. On any failure the previous file is untouched, the temporary file is
// removed and std::runtime_error says what failed.
void replaceFileSafely(const std::filesystem::path& target, std::string_view bytes,
                       const SafeWriteOptions& options = {});

// The whole file as bytes; throws std::runtime_error when it cannot be read or exceeds maxBytes.
std::string readFileBytes(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace pelk
