#pragma once
#include <exception>
#include <stdexcept>
#include <string>

namespace pelk {

// The message of the `Error` that `f` throws, or "" when it returns; any other exception leaves.
template <typename Error = std::exception, typename F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// "invalid: message", "overflow: message", "runtime: message" or "other: message" by the kind of
// what `f` throws, "" when it returns: for refusals whose exception type is part of the contract.
template <typename F>
std::string refusalOf(F&& f) {
  try {
    f();
  } catch (const std::invalid_argument& e) {
    return std::string("invalid: ") + e.what();
  } catch (const std::overflow_error& e) {
    return std::string("overflow: ") + e.what();
  } catch (const std::runtime_error& e) {
    return std::string("runtime: ") + e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "";
}

}  // namespace pelk
