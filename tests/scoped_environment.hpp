#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace pelk::test {

// Sets an environment variable for the life of the value (an empty value unsets it).
struct ScopedEnvironment {
  std::string name;
  std::optional<std::string> old;
  ScopedEnvironment(std::string variable, const std::string& value) : name(std::move(variable)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    if (old) {
      setenv(name.c_str(), old->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
};

}  // namespace pelk::test
