#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "model/project.hpp"
#include "platform/json_input.hpp"

namespace pelk {

constexpr int32_t kProjectFileVersion = 27;  // written; versions 1..27 are read
constexpr std::size_t kMaxLockedElements = 2048;
constexpr std::size_t kMaxLockedElementBytes = 256;

// The one text form of a project: compact JSON, members in byte order of their names at every
// level, floats as the exact double of the float. Equal projects give equal texts. Validates the
// project first and refuses, with the reader's message, anything the reader would refuse.
std::string projectToJson(const Project& project);

// A new validated project from a text of any file version 1..27; throws on any failure, with the
// JSON library's own message for malformed text, missing members and wrong types.
Project projectFromJson(const std::string& text);
// The same from the parsed document.
Project projectFromJson(const nlohmann::json& doc);

// How project text from outside is parsed: nesting, memory in proportion to the text (and to
// what the machine has free), and only the members the reader reads, with "workspace" too when
// asked. Texts beyond these bounds are refused before anything recursive touches them.
JsonInputRules projectInputRules(std::size_t textBytes, bool withWorkspace);
inline constexpr int kMaxProjectJsonDepth = 128;

}  // namespace pelk
