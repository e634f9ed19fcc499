/*
 * Builds CSV lines field by field and saves the finished table. The typed methods of CsvLine
 * format their value and pass it to field, which places the commas; writeCsvLines joins header and
 * lines into one text before it touches the file.
 */
#include "files/csv_lines.hpp"

#include <cstdio>
#include <stdexcept>

#include "platform/safe_file.hpp"

namespace pelk {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string general(double value) {
  // Twelve digits with sign, point and exponent, as in -1.23456789012e-308, take 19 characters, so
  // the buffer does not cut a number short.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.12g", value);
  return buffer;
}

}  // namespace

void CsvLine::field(const std::string& value) {
  if (!text.empty()) text += ',';
  text += value;
}

void CsvLine::number(double value) { field(general(value)); }

void CsvLine::count(uint64_t value) { field(std::to_string(value)); }

void CsvLine::flag(bool value) { field(value ? "1" : "0"); }

// The values 1 and 2.5 become "1;2.5" in one field; an empty list gives a pair of quotes.
void CsvLine::list(const std::vector<float>& values) {
  std::string quoted = "\"";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) quoted += ';';
    quoted += general(double(values[i]));
  }
  field(quoted + "\"");
}

void writeCsvLines(const std::filesystem::path& path, const char* header,
                   const std::vector<std::string>& lines, const char* failure) {
  std::string text = std::string(header) + kLineEnd;
  for (const std::string& line : lines) text += line + kLineEnd;
  try {
    replaceFileSafely(path, text);
  } catch (const std::exception&) {
    throw std::runtime_error(failure);
  }
}

}  // namespace pelk
