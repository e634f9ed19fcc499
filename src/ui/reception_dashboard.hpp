#pragma once
#include <string>
#include <string_view>

namespace pelk {

// The identifier under which the dashboard records the row of a receiver, for the runs that
// click it.
std::string receptionRowKey(std::string_view receiverId);

}  // namespace pelk
