// Process entry: the PDF page child first, before anything else is set up; then the program
// with its validation runs.
#include <string>
#include <vector>

#include "shell/process_entry.hpp"
#include "files/tracing_image.hpp"
#include "validation/topics.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const auto code = pelk::runTracingPdfChildMode(arguments)) return *code;
  return pelk::runPelk(arguments, pelk::validationHooks());
}
