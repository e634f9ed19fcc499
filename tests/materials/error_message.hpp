#pragma once
#include <string>

namespace pelk {

// The message of the `Error` that `call` throws, or an empty text when it throws nothing.
template <typename Error, typename Call>
std::string errorMessage(Call&& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

}  // namespace pelk
