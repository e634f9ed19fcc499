#pragma once
#include <vector>

#include "model/project.hpp"

// The executable definition of what the radio map's identity must follow: every physical edit
// changes what the map shows, every presentation edit changes names, display or bookkeeping only.
namespace pelk::cache_test {

struct Entry {
  const char* name = "";
  void (*edit)(Project&) = nullptr;
};

// Edits address elements by position; the project needs at least two walls, wall 0 with two
// layers, one opening, one furniture object, two emitters and two receivers, and opening 0 must
// not stand in wall 1.
std::vector<Entry> physical();
std::vector<Entry> presentation();

}  // namespace pelk::cache_test
