/*
 * Looks up embedded shader bytecode by file name, entry point and profile, and checks which
 * differences in the key still find an entry. Folders and the kind of slash are ignored, while the
 * file name itself must match exactly, including case.
 */
#include "render/embedded_shaders.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "message_of.hpp"

namespace pelk {
namespace {

std::string missingMessage(const char* path, const char* entry, const char* profile) {
  return messageOf<std::runtime_error>([&] { loadEmbeddedShader(path, entry, profile); });
}

TEST(EmbeddedShaders, LookupComparesFileNameEntryAndProfile) {
  ASSERT_GE(kEmbeddedShaderCount, 2u);
  // The test relies on the table's first entry being the VS entry of imgui.glsl; a new table order
  // needs a change here.
  const EmbeddedShader& vs = kEmbeddedShaders[0];
  const std::vector<std::uint8_t> bytes = loadEmbeddedShader("shaders/imgui.glsl", "VS", "vs_4_0");
  ASSERT_EQ(bytes.size(), vs.size);
  EXPECT_EQ(std::memcmp(bytes.data(), vs.bytecode, vs.size), 0);
  // SPIR-V magic number, little-endian.
  ASSERT_GE(bytes.size(), 4u);
  // The word 0x07230203 is stored as 03 02 23 07, so the first and last bytes also show the byte
  // order.
  EXPECT_EQ(bytes[0], 0x03);
  EXPECT_EQ(bytes[3], 0x07);

  struct Case {
    const char* name;
    const char* path;
    bool found;
  };
  const Case cases[] = {
      {"backslashes", "C:\\build\\shaders\\imgui.glsl", true},
      {"another folder", "elsewhere/imgui.glsl", true},
      {"bare name", "imgui.glsl", true},
      {"capital letter", "shaders/Imgui.glsl", false},
      {"longer name", "shaders/imgui.glsl2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.found) {
      EXPECT_EQ(loadEmbeddedShader(c.path, "VS", "vs_4_0"), bytes);
    } else {
      EXPECT_THROW(loadEmbeddedShader(c.path, "VS", "vs_4_0"), std::runtime_error);
    }
  }
  EXPECT_NE(loadEmbeddedShader("shaders/imgui.glsl", "PS", "ps_4_0"), bytes);
}

TEST(EmbeddedShaders, MissingKeyNamesFileAndEntryButNotProfile) {
  EXPECT_EQ(missingMessage("shaders/scene.glsl", "GS", "gs_5_0"),
            "Shader missing from application build: scene.glsl:GS");
  // This file and entry exist under vs_4_0, so the profile alone causes the miss, and the message
  // does not reveal that.
  EXPECT_EQ(missingMessage("shaders/imgui.glsl", "VS", "vs_5_0"),
            "Shader missing from application build: imgui.glsl:VS");
}

}  // namespace
}  // namespace pelk
