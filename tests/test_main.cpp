#include <gtest/gtest.h>

#include "child_modes.hpp"

#ifdef PELK_TEST_CHILD_MODES
#include <string>
#include <vector>

#include "files/tracing_image.hpp"
#endif

int main(int argc, char** argv) {
#ifdef PELK_TEST_CHILD_MODES
  // Tests that start this program as the PDF child find the child mode here, as in pelk itself.
  if (auto code = pelk::runTracingPdfChildMode(std::vector<std::string>(argv + 1, argv + argc)))
    return *code;
#endif
  if (auto code = pelk::test::runChildMode(argc, argv)) return *code;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
