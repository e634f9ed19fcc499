#pragma once
// Test programs started again by their own tests as a second process:
//   <test binary> --child NAME ARGUMENTS...
// A test file registers its child with `const ChildModeRegistration registration("NAME", run);`
// and starts it with the binary's own path (executablePath()).
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelk::test {

using ChildMode = int (*)(const std::vector<std::string>& arguments);

inline std::map<std::string, ChildMode>& childModes() {
  static std::map<std::string, ChildMode> modes;
  return modes;
}

struct ChildModeRegistration {
  ChildModeRegistration(const char* name, ChildMode mode) { childModes()[name] = mode; }
};

// The exit code of the child the arguments name, or nothing when they name no child.
inline std::optional<int> runChildMode(int argc, char** argv) {
  if (argc < 3 || std::string_view(argv[1]) != "--child") return std::nullopt;
  const auto found = childModes().find(argv[2]);
  if (found == childModes().end()) return 2;
  return found->second(std::vector<std::string>(argv + 3, argv + argc));
}

}  // namespace pelk::test
