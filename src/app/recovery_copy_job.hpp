#pragma once
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>

namespace pelk {

// What the worker hands back to the interface thread.
struct RecoveryCopyResult {
  bool failed = false;
  std::string fingerprint;                    // of the project and workspace texts
  std::optional<std::filesystem::path> copy;  // none: nothing changed since the last copy
  std::filesystem::file_time_type written{};
  std::string label;  // the copy's label in the "Recover a project" list
};

// A copy its worker writes, with the number it took.
struct PendingRecoveryCopy {
  std::future<RecoveryCopyResult> result;
  std::int32_t number = 0;
};

// "name | 2026-03-05 14:03:07": a copy's label, the name cut at the project name limit.
std::string recoveryLabelText(std::string_view name, std::filesystem::file_time_type written);

}  // namespace pelk
