#pragma once
// The headless GL context shared by every Gpu... suite (Mesa llvmpipe where there is no GPU).
#include <gtest/gtest.h>

#include "platform/gl/gl_context.hpp"

namespace pelk {

// Back-buffer size of the shared context.
constexpr int kTestBackBufferWidth = 1280;
constexpr int kTestBackBufferHeight = 720;

inline GlContext& sharedHeadlessGlContext() {
  static GlContext context = createHeadlessGlContext(kTestBackBufferWidth, kTestBackBufferHeight);
  return context;
}

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override { makeGlContextCurrent(sharedHeadlessGlContext()); }
};

}  // namespace pelk
