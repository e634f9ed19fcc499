#include "platform/json_input.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace pelk {
namespace {

using nlohmann::json;

// Heap bytes of the library's value tree as laid out by the standard library here: every value
// is a 16-byte slot, objects, arrays and strings live in blocks of their own, and each object
// member is a tree node holding its key and value. Allocator overhead is counted per block.
std::uint64_t blockBytes(std::uint64_t size) { return std::max<std::uint64_t>(32, (size + 8 + 15) & ~15ULL); }
std::uint64_t textBytes(std::size_t length) { return length < 16 ? 0 : blockBytes(length + 1); }
const std::uint64_t kSlotBytes = sizeof(json);
const std::uint64_t kMemberBytes = blockBytes(32 + sizeof(std::string) + sizeof(json));
const std::uint64_t kObjectBytes = blockBytes(sizeof(json::object_t));
// The array record and the block header of its element buffer.
const std::uint64_t kArrayBytes = blockBytes(sizeof(json::array_t)) + 16;
const std::uint64_t kStringBytes = blockBytes(sizeof(json::string_t));

// The text read one character at a time, telling how far the parser has read: a member taken as
// text runs from its opening bracket (the last character read when the parser reports it) to
// its closing one (likewise).
struct TrackedChars {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* at = nullptr;
  const char** reached = nullptr;

  reference operator*() const { return *at; }
  TrackedChars& operator++() {
    *reached = ++at;
    return *this;
  }
  TrackedChars operator++(int) {
    TrackedChars before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedChars& other) const { return at == other.at; }
};

// Builds the value like the library's own handler, but counts nesting and memory on the way and
// leaves out the top-level members nobody reads. A captured member's events go to a builder of
// its own, which reads it under its rules, while its text is marked out.
class BoundedBuilder {
 public:
  BoundedBuilder(const JsonInputRules& rules, const char* const* reached, JsonCaptures* captured)
      : rules_(rules), reached_(reached), captured_(captured) {}

  json result;
  const char* failure = nullptr;

  bool null() { return sub_ ? inner(sub_->null()) : scalar(nullptr, 0); }
  bool boolean(bool value) { return sub_ ? inner(sub_->boolean(value)) : scalar(value, 0); }
  bool number_integer(json::number_integer_t value) {
    return sub_ ? inner(sub_->number_integer(value)) : scalar(value, 0);
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return sub_ ? inner(sub_->number_unsigned(value)) : scalar(value, 0);
  }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return sub_ ? inner(sub_->number_float(value, text)) : scalar(value, 0);
  }
  bool string(json::string_t& value) {
    if (sub_) return inner(sub_->string(value));
    if (!textAllowed(value.size())) return false;
    const std::uint64_t bytes = kStringBytes + textBytes(value.size());
    return scalar(std::move(value), bytes);
  }
  bool binary(json::binary_t& value) {  // never in JSON text; part of the handler's interface
    if (sub_) return inner(sub_->binary(value));
    const std::uint64_t bytes = value.size();
    return scalar(json::binary(std::move(value)), bytes);
  }

  bool start_object(std::size_t size) {
    if (sub_) return innerOpen(sub_->start_object(size));
    return open(json::value_t::object, kObjectBytes);
  }
  bool start_array(std::size_t size) {
    if (sub_) return innerOpen(sub_->start_array(size));
    return open(json::value_t::array, kArrayBytes);
  }
  bool end_object() { return sub_ ? innerClose(sub_->end_object()) : close(); }
  bool end_array() { return sub_ ? innerClose(sub_->end_array()) : close(); }

  bool key(json::string_t& name) {
    if (sub_) return inner(sub_->key(name));
    if (!depthAllowed() || !textAllowed(name.size())) return false;
    if (skipping()) return true;
    if (depth_ == 1) {
      if (!kept(name)) {
        skipFrom_ = depth_;
        return true;
      }
      if (captured_) inCapturedParent_ = name == rules_.capturedIn;
    }
    if (depth_ == 2 && captured_ && inCapturedParent_) {
      for (const auto& [member, rules] : rules_.capturedMembers)
        if (member == name) {
          armedCapture_ = name;
          armedRules_ = rules;
        }
    }
    if (!spend(kMemberBytes + textBytes(name.size()))) return false;
    nextLimit_ = listLimitOf(name);
    member_ = &built_.back()->get_ref<json::object_t&>()[std::move(name)];
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // Rethrown as its own type, as the library's parser does.
    switch ((error.id / 100) % 100) {
      case 1: throw static_cast<const json::parse_error&>(error);
      case 2: throw static_cast<const json::invalid_iterator&>(error);
      case 3: throw static_cast<const json::type_error&>(error);
      case 4: throw static_cast<const json::out_of_range&>(error);
      default: throw static_cast<const json::other_error&>(error);
    }
  }

 private:
  const JsonInputRules& rules_;
  const char* const* reached_;      // how far the parser has read
  JsonCaptures* captured_;          // none: nothing is taken as text
  int depth_ = 0;                   // arrays and objects open around the next event
  int skipFrom_ = -1;               // depth at which the member being left out started
  std::vector<json*> built_;        // the open arrays and objects being built
  std::vector<std::size_t> limits_;  // the most elements each of them may hold
  std::size_t nextLimit_ = SIZE_MAX;  // of the array the next value opens, when it is one
  json* member_ = nullptr;          // the object member the next value fills
  std::uint64_t spent_ = 0;
  bool inCapturedParent_ = false;   // within the top-level member `capturedIn`
  std::string armedCapture_;        // the member whose value, when it is a container, is text
  const JsonInputRules* armedRules_ = nullptr;
  std::string capturing_;           // the member being taken as text
  const char* captureStart_ = nullptr;
  std::unique_ptr<BoundedBuilder> sub_;  // reads the member being taken as text
  int subDepth_ = 0;                     // its arrays and objects still open

  // An event of the captured member, which the whole text's depth limit also bounds.
  bool inner(bool accepted) {
    if (accepted) return depthAllowed();
    failure = sub_->failure;
    return false;
  }
  bool innerOpen(bool accepted) {
    ++subDepth_;
    if (!inner(accepted)) return false;
    ++depth_;
    return true;
  }
  bool innerClose(bool accepted) {
    --depth_;
    if (!inner(accepted)) return false;
    return --subDepth_ > 0 || endCapture();
  }

  bool skipping() const { return skipFrom_ >= 0; }
  std::size_t listLimitOf(const std::string& name) const {
    for (const auto& [member, limit] : rules_.listLimits)
      if (member == name) return limit;
    return SIZE_MAX;
  }
  static bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  bool kept(const std::string& name) const {
    return rules_.keptMembers.empty() || listed(rules_.keptMembers, name);
  }
  bool depthAllowed() {
    if (depth_ <= rules_.maxDepth) return true;
    failure = rules_.depthMessage;
    return false;
  }
  bool textAllowed(std::size_t bytes) {
    if (bytes <= rules_.maxTextBytes) return true;
    failure = rules_.textMessage;
    return false;
  }
  bool spend(std::uint64_t bytes) {
    spent_ += bytes;
    if (spent_ <= rules_.maxValueBytes) return true;
    failure = rules_.memoryMessage;
    return false;
  }
  void endSkipAt(int depth) {
    if (skipFrom_ == depth) skipFrom_ = -1;
  }

  // The captured value's text, from its opening bracket to the closing one just read, and its
  // value as its own rules read it; the member slot its key made goes.
  bool endCapture() {
    const std::size_t length = std::size_t(*reached_ - captureStart_);
    JsonCapture capture{compactJsonText(std::string_view(captureStart_, length)),
                        std::move(sub_->result)};
    sub_.reset();
    if (!spend(kStringBytes + textBytes(capture.text.size()))) return false;
    built_.back()->erase(capturing_);
    (*captured_)[std::move(capturing_)] = std::move(capture);
    capturing_.clear();
    return true;
  }

  json* place(json&& value) {
    if (built_.empty()) {
      result = std::move(value);
      return &result;
    }
    json& parent = *built_.back();
    if (parent.is_array()) {
      auto& elements = parent.get_ref<json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *member_ = std::move(value);
    return member_;
  }

  void refund(std::uint64_t bytes) { spent_ -= bytes; }

  // An array's elements live in one block that doubles when full, and the old block is freed
  // only once the new one holds them: both count while it grows.
  bool roomForElement() {
    if (built_.empty() || !built_.back()->is_array()) return true;
    auto& elements = built_.back()->get_ref<json::array_t&>();
    if (elements.size() >= limits_.back()) {
      failure = rules_.listMessage;
      return false;
    }
    if (elements.size() < elements.capacity()) return true;
    const std::size_t capacity = elements.capacity();
    if (!spend(std::max<std::size_t>(1, 2 * capacity) * kSlotBytes)) return false;
    elements.reserve(std::max<std::size_t>(1, 2 * capacity));
    refund(capacity * kSlotBytes);
    return true;
  }

  template <typename Value>
  bool scalar(Value&& value, std::uint64_t bytes) {
    if (!depthAllowed()) return false;
    if (skipping()) {
      endSkipAt(depth_);
      return true;
    }
    armedCapture_.clear();  // only an array or an object is taken as text
    nextLimit_ = SIZE_MAX;
    return build(json(std::forward<Value>(value)), bytes) != nullptr;
  }

  json* build(json&& value, std::uint64_t bytes) {
    if (!spend(bytes + (built_.empty() ? kSlotBytes : 0)) || !roomForElement()) return nullptr;
    return place(std::move(value));
  }

  bool open(json::value_t kind, std::uint64_t bytes) {
    if (!depthAllowed()) return false;
    const int depth = depth_++;
    if (skipping()) return true;
    if (!armedCapture_.empty()) {
      capturing_ = std::move(armedCapture_);
      armedCapture_.clear();
      captureStart_ = *reached_ - 1;
      sub_ = std::make_unique<BoundedBuilder>(*armedRules_, reached_, nullptr);
      subDepth_ = 1;
      return inner(kind == json::value_t::object ? sub_->start_object(std::size_t(-1))
                                                 : sub_->start_array(std::size_t(-1)));
    }
    const std::size_t limit =
        kind == json::value_t::array ? std::exchange(nextLimit_, SIZE_MAX) : SIZE_MAX;
    nextLimit_ = SIZE_MAX;
    if (depth > rules_.maxBuiltDepth) {
      skipFrom_ = depth;
      return build(json(nullptr), 0) != nullptr;
    }
    json* opened = build(json(kind), bytes);
    if (!opened) return false;
    built_.push_back(opened);
    limits_.push_back(limit);
    return true;
  }

  bool close() {
    --depth_;
    if (skipping()) {
      endSkipAt(depth_);
      return true;
    }
    // A grown array keeps up to twice the room it needs; give it back, which copies it once more.
    if (built_.back()->is_array()) {
      auto& elements = built_.back()->get_ref<json::array_t&>();
      const std::size_t capacity = elements.capacity();
      if (capacity > elements.size()) {
        if (!spend(elements.size() * kSlotBytes)) return false;
        elements.shrink_to_fit();
        refund(capacity * kSlotBytes);
      }
    }
    built_.pop_back();
    limits_.pop_back();
    return true;
  }
};

}  // namespace

json parseJsonInput(std::string_view text, const JsonInputRules& rules, JsonCaptures* captured) {
  const char* reached = text.data();
  BoundedBuilder builder(rules, &reached, captured);
  const TrackedChars first{text.data(), &reached};
  const TrackedChars last{text.data() + text.size(), &reached};
  const bool complete = json::sax_parse(first, last, &builder, json::input_format_t::json,
                                        !rules.ignoreTrailingText, false);
  if (!complete) throw std::runtime_error(builder.failure ? builder.failure : "JSON text is incomplete");
  return std::move(builder.result);
}

namespace {

[[noreturn]] void malformedObject() { throw std::runtime_error("Malformed JSON object text."); }

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipJsonSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isJsonSpace(text[at])) ++at;
  return at;
}

// Just past the string that opens at `at`.
std::size_t endOfJsonString(std::string_view text, std::size_t at) {
  if (at >= text.size() || text[at] != '"') malformedObject();
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      return at + 1;
    }
  }
  malformedObject();
}

// Just past the value that starts at `at`; nested values are skipped, never recursed into.
std::size_t endOfJsonValue(std::string_view text, std::size_t at) {
  if (at >= text.size()) malformedObject();
  if (text[at] == '"') return endOfJsonString(text, at);
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           !isJsonSpace(text[at]))
      ++at;
    return at;
  }
  std::size_t depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = endOfJsonString(text, at);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return at + 1;
    ++at;
  }
  malformedObject();
}

// A member name as its text spells it: escapes are read by the library, the rest is compared
// as it stands.
std::string memberName(std::string_view quoted) {
  if (quoted.find('\\') == std::string_view::npos)
    return std::string(quoted.substr(1, quoted.size() - 2));
  return json::parse(quoted).get<std::string>();
}

// Each top-level member of the valid JSON object `object`, in order: its name as spelled
// (quoted) and its value's text. Values are skipped, never parsed.
template <typename Visit>
void forEachTopLevelMember(std::string_view object, Visit&& visit) {
  std::size_t at = skipJsonSpace(object, 0);
  if (at >= object.size() || object[at] != '{') malformedObject();
  bool first = true;
  at = skipJsonSpace(object, at + 1);
  while (at < object.size() && object[at] != '}') {
    if (!first) {
      if (object[at] != ',') malformedObject();
      at = skipJsonSpace(object, at + 1);
    }
    const std::size_t nameEnd = endOfJsonString(object, at);
    const std::string_view quoted = object.substr(at, nameEnd - at);
    at = skipJsonSpace(object, nameEnd);
    if (at >= object.size() || object[at] != ':') malformedObject();
    const std::size_t valueStart = skipJsonSpace(object, at + 1);
    const std::size_t valueEnd = endOfJsonValue(object, valueStart);
    visit(quoted, object.substr(valueStart, valueEnd - valueStart));
    first = false;
    at = skipJsonSpace(object, valueEnd);
  }
  if (at >= object.size()) malformedObject();
}

}  // namespace

std::string withTopLevelMembers(std::string_view object,
                                const std::vector<std::pair<std::string, std::string>>& values) {
  std::size_t extra = 2;
  for (const auto& [name, value] : values) extra += name.size() + value.size() + 4;
  std::string out;
  out.reserve(object.size() + extra);
  out += '{';
  std::vector<bool> written(values.size(), false);
  forEachTopLevelMember(object, [&](std::string_view quoted, std::string_view value) {
    const std::string name = memberName(quoted);
    if (out.size() > 1) out += ',';
    out += quoted;
    out += ':';
    std::size_t k = 0;
    while (k < values.size() && values[k].first != name) ++k;
    if (k < values.size()) {
      out += values[k].second;
      written[k] = true;
    } else {
      out += value;
    }
  });
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (written[k]) continue;
    if (out.size() > 1) out += ',';
    out += json(values[k].first).dump();
    out += ':';
    out += values[k].second;
  }
  out += '}';
  return out;
}

std::vector<std::pair<std::string, std::string_view>> topLevelMemberTexts(std::string_view object) {
  std::vector<std::pair<std::string, std::string_view>> members;
  forEachTopLevelMember(object, [&](std::string_view quoted, std::string_view value) {
    members.emplace_back(memberName(quoted), value);
  });
  return members;
}

std::string compactJsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      out += c;
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '"') inString = true;
    out += c;
  }
  return out;
}

}  // namespace pelk
