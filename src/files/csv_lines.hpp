#pragma once
// The lines of the study CSV tables: 12 significant digits, flags 0 or 1, CR LF line ends, the
// whole file replaced in one step.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelk {

// One CSV line, field by field.
struct CsvLine {
  std::string text;
  void field(const std::string& value);
  void number(double value);
  void count(uint64_t value);
  void flag(bool value);
  void list(const std::vector<float>& values);  // quoted, separated by ";"
};

// Replaced in one step: a failed save leaves the previous file whole, and a FIFO in the file's
// place is refused, never waited on. Any failure is std::runtime_error(failure).
void writeCsvLines(const std::filesystem::path& path, const char* header,
                   const std::vector<std::string>& lines, const char* failure);

}  // namespace pelk
