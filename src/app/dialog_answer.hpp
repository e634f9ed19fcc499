#pragma once

namespace pelk {

// The answer to a yes / no / cancel question.
enum class DialogAnswer { yes, no, cancel };

}  // namespace pelk
