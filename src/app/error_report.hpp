#pragma once
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace pelk {

inline constexpr const char* kDiagnosticsFileName = "pelk-diagnostics.txt";
constexpr std::uintmax_t kDiagnosticsRestartBytes = 1024 * 1024;

// User guidance for a known technical message, or the message itself when no rule applies.
std::string explainError(std::string_view message);

// The text to show for a caught failure: the guidance of `explainError`; when the message was
// rewritten, the technical message and the catching site are kept in the diagnostics file (in
// the working directory, or in the per-user folder when the working directory takes no new
// files). Never throws. Catch sites pass std::source_location::current().
std::string reportError(std::string_view message, const std::source_location& where);

// Appends a note (the device and the compute engine at start-up) to the diagnostics file, where
// reportError keeps its entries; false when no diagnostics file takes it.
bool recordDiagnostics(std::string_view entry);

}  // namespace pelk
