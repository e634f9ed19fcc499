#include "files/project_name_head.hpp"

#include <nlohmann/json.hpp>

#include <istream>
#include <streambuf>
#include <vector>

#include "files/project_file.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

using nlohmann::json;

constexpr std::size_t kPieceBytes = 64 * 1024;

// The reader's bytes as a stream, a piece at a time: the parser asks for no more than it reads.
struct ReaderStream : std::streambuf {
  explicit ReaderStream(const ByteReader& read) : read(read), piece(kPieceBytes) {}
  int_type underflow() override {
    const std::size_t got = read(piece.data(), piece.size());
    if (got == 0) return traits_type::eof();
    setg(piece.data(), piece.data(), piece.data() + got);
    return traits_type::to_int_type(piece[0]);
  }
  const ByteReader& read;
  std::vector<char> piece;
};

// Follows the events of the text until the top-level object's "name" value or its end; every
// other value is only counted in and out. Returning false stops the parse there.
struct NameEvents {
  ProjectNameHead& head;
  int depth = 0;
  bool atName = false;  // the next value at depth 1 is the name's

  // A value other than a text: the top level is no object, or the name is no text.
  bool other() { return depth > 1 || (depth == 1 && !atName); }
  bool null() { return other(); }
  bool boolean(bool) { return other(); }
  bool number_integer(json::number_integer_t) { return other(); }
  bool number_unsigned(json::number_unsigned_t) { return other(); }
  bool number_float(json::number_float_t, const json::string_t&) { return other(); }
  bool binary(json::binary_t&) { return other(); }
  bool string(json::string_t& text) {
    if (depth == 1 && atName) {
      head.readable = true;
      head.name = std::move(text);
      return false;
    }
    return other();
  }
  bool start_object(std::size_t) {
    if (depth == 1 && atName) return false;
    ++depth;
    return true;
  }
  bool start_array(std::size_t) {
    if (depth == 0 || (depth == 1 && atName)) return false;
    ++depth;
    return true;
  }
  bool key(json::string_t& name) {
    if (depth == 1) atName = name == "name";
    return true;
  }
  bool end_object() {
    if (--depth > 0) return true;
    head.readable = true;  // the whole object, without a name
    return false;
  }
  bool end_array() {
    --depth;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }
};

}  // namespace

ProjectNameHead readProjectNameHead(const ByteReader& read) {
  ProjectNameHead head;
  try {
    ReaderStream buffer(read);
    std::istream stream(&buffer);
    NameEvents events{head};
    json::sax_parse(stream, &events, json::input_format_t::json, false);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return {};
  }
  return head;
}

ProjectNameHead readProjectNameHead(const std::filesystem::path& file) {
  ByteReader read;
  try {
    read = regularFileReader(file, kMaxProjectFileBytes);
  } catch (const std::runtime_error&) {
    return {};
  }
  return readProjectNameHead(read);
}

}  // namespace pelk
