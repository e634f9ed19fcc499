/*
 * Pins down the text of GPU errors: which prefix an error code and reset status select, and what
 * detail the renderer's check adds after it. The cases run first without a device, where the
 * detail ends with the GL code, and then with an initialized renderer, where the reset status
 * follows. A test label can force a failure without any real GL error.
 */
#include "render/gpu_error.hpp"

#include <gtest/gtest.h>

#include <string>

#include "gpu_context.hpp"
#include "message_of.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

// Returns the text of the runtime_error that check is expected to throw, so that tests can compare
// whole messages.
std::string checkMessage(Renderer& renderer, std::uint32_t code, const char* label) {
  return messageOf<std::runtime_error>([&] { renderer.check(code, label); });
}

TEST(MakeGpuError, PrefixFollowsCodeThenResetStatus) {
  struct Case {
    const char* name;
    std::uint32_t code;
    std::uint32_t reset;
    const char* prefix;
  };
  // The reset decides first: a lost context or a nonzero reset status gives the interrupted
  // prefix, even for an out-of-memory code. Then comes out of memory, and the remaining codes
  // share the general prefix.
  const Case cases[] = {
      {"context lost, healthy reset status", kGlContextLost, 0, "Graphics device interrupted. "},
      {"ordinary failure after a reset", 0x0501, 0x8253, "Graphics device interrupted. "},
      {"out of memory after a reset", kGlOutOfMemory, 0x8255, "Graphics device interrupted. "},
      {"out of memory", kGlOutOfMemory, 0, "GPU memory allocation failed. "},
      {"invalid value", 0x0501, 0, "Graphics operation failed. "},
      {"invalid operation", kGlInvalidOperation, 0, "Graphics operation failed. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(makeGpuError(c.code, c.reset, "detail").what()),
              std::string(c.prefix) + "detail");
  }
}

TEST(RendererCheck, WithoutDeviceTheDetailHasNoResetPart) {
  Renderer renderer;
  EXPECT_NO_THROW(renderer.check(kGlNoError, "Create hardware graphics device"));
  EXPECT_EQ(checkMessage(renderer, kGlOutOfMemory, "Create hardware graphics device"),
            "GPU memory allocation failed. Create hardware graphics device "
            "(GL 0x0505 GL_OUT_OF_MEMORY)");
}

TEST(RendererCheck, ForcedFailureFiresOnceOnItsLabelOnly) {
  Renderer renderer;
  renderer.testFailureLabel = "Radio map working view";
  // The label must match in full. This one is merely the beginning of the armed label, so it
  // neither fires nor disarms the failure.
  EXPECT_NO_THROW(renderer.check(kGlNoError, "Radio map working"));
  EXPECT_EQ(checkMessage(renderer, kGlNoError, "Radio map working view"),
            "GPU memory allocation failed. Radio map working view (GL 0x0505 GL_OUT_OF_MEMORY)");
  // Firing clears the label, so the same check passes the next time.
  EXPECT_TRUE(renderer.testFailureLabel.empty());
  EXPECT_NO_THROW(renderer.check(kGlNoError, "Radio map working view"));
}

class GpuRendererCheck : public GpuTest {};

TEST_F(GpuRendererCheck, DeviceErrorsCarryTheGlCodeAndResetStatus) {
  Renderer renderer;
  renderer.initialize(sharedHeadlessGlContext());
  renderer.testFailureLabel = "Create coverage view";
  EXPECT_EQ(checkMessage(renderer, kGlNoError, "Create coverage view"),
            "GPU memory allocation failed. Create coverage view "
            "(GL 0x0505 GL_OUT_OF_MEMORY, reset 0x0)");

  // A real error of the driver: a texture without texels.
  GlTexture empty = createGlTexture2d(0, 0, GlFormat::rgba8);
  // takeGlError removes the pending error as it returns it, which is why the check without a code
  // below finds nothing to report.
  EXPECT_EQ(checkMessage(renderer, takeGlError(), "Create scene target"),
            "Graphics operation failed. Create scene target "
            "(GL 0x0501 GL_INVALID_VALUE, reset 0x0)");
  EXPECT_NO_THROW(renderer.check("Create scene target"));
}

}  // namespace
}  // namespace pelk
