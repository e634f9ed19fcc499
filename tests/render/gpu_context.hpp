#pragma once
// The headless GL context shared by every Gpu... suite (Mesa llvmpipe where there is no GPU).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gl/gl_context.hpp"

namespace pelk {

// Back-buffer size of the shared context.
constexpr int kTestBackBufferWidth = 1280;
constexpr int kTestBackBufferHeight = 720;

inline GlContext& sharedHeadlessGlContext() {
  static GlContext context = createHeadlessGlContext(kTestBackBufferWidth, kTestBackBufferHeight);
  return context;
}

// Collects every error the driver reports while it lives, with the driver's message.
struct GlErrorWatch {
  std::vector<std::string> errors;
  GlErrorWatch() { captureGlDebugErrors(&errors); }
  ~GlErrorWatch() { captureGlDebugErrors(nullptr); }
  GlErrorWatch(const GlErrorWatch&) = delete;
  GlErrorWatch& operator=(const GlErrorWatch&) = delete;
};

class GpuTest : public ::testing::Test {
 protected:
  void SetUp() override { makeGlContextCurrent(sharedHeadlessGlContext()); }
};

}  // namespace pelk
