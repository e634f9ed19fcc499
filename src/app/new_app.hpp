#pragma once
#include <memory>

namespace pelk {

struct App;

// A new App for a caller that sees only its declaration: the shared pointer destroys it with the
// definition at hand (src/app/app.cpp).
std::shared_ptr<App> makeApp();

}  // namespace pelk
