#include "app/error_report.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/folders.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// Appends the entry, or starts the file over once it has grown beyond the restart size.
bool writeDiagnosticsEntry(const fs::path& path, std::string_view entry) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  const bool restart = !error && size > kDiagnosticsRestartBytes;
  std::ofstream out(path, std::ios::binary | (restart ? std::ios::trunc : std::ios::app));
  if (!out) return false;
  out.write(entry.data(), static_cast<std::streamsize>(entry.size()));
  out.flush();
  return static_cast<bool>(out);
}

bool keepDiagnostics(std::string_view entry) {
  const fs::path local = kDiagnosticsFileName;
  std::error_code error;
  const bool localExists = fs::exists(local, error);
  if (writeDiagnosticsEntry(local, entry)) return true;
  // An existing file that refuses the entry is a failure to report; a folder that takes no new
  // file sends the diagnostics to the per-user folder.
  if (localExists) return false;
  const fs::path folder = perUserFolder();
  fs::create_directories(folder);
  return writeDiagnosticsEntry(folder / kDiagnosticsFileName, entry);
}

}  // namespace

bool recordDiagnostics(std::string_view entry) {
  try {
    return keepDiagnostics(entry);
  } catch (...) {
    return false;
  }
}

std::string reportError(std::string_view message, const std::source_location& where) {
  std::string guidance = explainError(message);
  if (guidance == message) return guidance;
  try {
    const std::string entry =
        fmt::format("{}:{}\n{}\n\n", where.file_name(), where.line(), message);
    if (keepDiagnostics(entry)) return guidance;
  } catch (...) {
    // Falls through: the user still sees the technical message.
  }
  try {
    return guidance + " Technical details: " + std::string(message);
  } catch (...) {
    return guidance;
  }
}

}  // namespace pelk
