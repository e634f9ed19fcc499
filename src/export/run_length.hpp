#pragma once
#include <string>
#include <string_view>

namespace pelk {

// The bytes in the format of PDF's RunLengthDecode filter, ending with the end-of-data byte 128.
// Runs of 3 to 128 equal bytes become a run packet; everything else goes into literal packets of
// at most 128 bytes, which end just before the next run of three.
std::string encodeRunLength(std::string_view bytes);

}  // namespace pelk
