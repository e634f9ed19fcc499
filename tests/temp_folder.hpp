#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.hpp"

namespace pelk::test {

// A private folder for one test, removed with everything in it afterwards, also when the test
// took its permissions away.
struct TempFolder {
  PrivateFolder folder;
  const std::filesystem::path& path = folder.path;

  explicit TempFolder(const std::string& prefix = "pelk-test-")
      : folder(prefix, "Cannot create a folder for the test.") {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
  }

  std::filesystem::path write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path / name;
  }
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }
};

// Makes a folder the working directory for the life of the guard (what reportError writes goes
// there), then returns to the previous one.
struct WorkingFolder {
  TempFolder folder;
  std::filesystem::path previous = std::filesystem::current_path();
  WorkingFolder() { std::filesystem::current_path(folder.path); }
  ~WorkingFolder() { std::filesystem::current_path(previous); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
};

}  // namespace pelk::test
