#pragma once
#include <exception>
#include <string>

namespace pelk {

// The message of what `f` throws, or "" when it returns.
template <typename F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace pelk
