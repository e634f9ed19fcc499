#pragma once
// The "Receiver paths" window's pieces that do not draw.
#include <cstdint>
#include <string>

namespace pelk {

struct Project;
struct RadioPath;

// "Direct", "Wall 3 reflection", "Floor reflection"...; with `rank` above 0 it is preceded by
// "rank. ". At most 47 bytes, never half a character.
std::string pathLabel(const Project& project, const RadioPath& path, int32_t rank);

}  // namespace pelk
