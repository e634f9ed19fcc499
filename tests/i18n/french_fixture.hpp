#pragma once
#include <gtest/gtest.h>

#include "i18n/translation.hpp"

namespace pelk {

// Each test starts in French with a fresh frame and leaves the process-wide language as French.
class FrenchInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    interfaceLanguage = 0;
    resetFrameTextCaches();
  }
  void TearDown() override { interfaceLanguage = 0; }
};

}  // namespace pelk
