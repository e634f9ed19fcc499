/*
 * Turns an already formatted English message into French by working back from the format key that
 * could have produced it. deriveMessageRule makes a pattern and a replacement from a key and its
 * table text, messageRules keeps the results in template order, and translateMessage applies the
 * first one that matches, putting the captured values into the French. When none matches, it swaps
 * a known beginning or ending and keeps the middle. Rules and fragments are built once from the
 * fixed translation table.
 */
#include "i18n/message_rules.hpp"

#include <algorithm>
#include <cstring>

#include "i18n/count_forms.hpp"
#include "i18n/format_placeholders.hpp"
#include "i18n/translation.hpp"
#include "i18n/translation_table.hpp"

namespace pelk {

namespace {

// Order matters: translateMessage stops at the first match, so a specific template must stand
// before a general one that also matches its messages.
constexpr const char* kRuleTemplates[] = {
#include "i18n/message_templates.inc"
};

bool isNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Adjacent literals merge into one piece, so "50%% of" becomes the single literal "50% of" and a
// text group before it can search for all of it.
void appendLiteral(RulePattern& pattern, std::string_view bytes) {
  if (bytes.empty()) return;
  if (pattern.pieces.empty() || pattern.pieces.back().kind != RulePiece::Kind::literal)
    pattern.pieces.push_back({RulePiece::Kind::literal, {}, {}});
  pattern.pieces.back().literal.append(bytes);
}

// Literal template text; a counted word's "[[singular|plural]]" matches either form.
void appendTemplateText(RulePattern& pattern, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t open = bytes.find("[[");
    const std::size_t bar = bytes.find('|', open);
    const std::size_t close = bytes.find("]]", open);
    // A malformed mark stays literal text. In "[[node|nodes]] left", open is 0, bar 6 and close
    // 12, giving the forms "node" and "nodes" and leaving " left".
    if (open == std::string_view::npos || bar == std::string_view::npos ||
        close == std::string_view::npos || bar > close)
      break;
    appendLiteral(pattern, bytes.substr(0, open));
    pattern.pieces.push_back({RulePiece::Kind::forms,
                              {},
                              {std::string(bytes.substr(open + 2, bar - open - 2)),
                               std::string(bytes.substr(bar + 1, close - bar - 1))}});
    bytes.remove_prefix(close + 2);
  }
  appendLiteral(pattern, bytes);
}

// A "$" of the French text must not read as a group reference.
void appendReplacementLiteral(std::string& replacement, std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '$') replacement += '$';
    replacement += c;
  }
}

// Backtracking over the pieces in ECMAScript priority order; a failed (piece, position) state is
// remembered, so no state is explored twice.
struct Matcher {
  const RulePattern& pattern;
  std::string_view text;
  std::vector<std::string_view>& groups;
  std::vector<char> failed;

  bool run(std::size_t piece, std::size_t pos) {
    if (piece == pattern.pieces.size()) return pos == text.size();
    // Success from here depends only on the piece and the position, not on the groups captured so
    // far, so one flag per pair is enough. The vector is not resized during a match, so the
    // reference survives the recursion.
    char& memo = failed[piece * (text.size() + 1) + pos];
    if (memo) return false;
    const RulePiece& p = pattern.pieces[piece];
    const std::size_t groupCount = groups.size();
    bool ok = false;
    switch (p.kind) {
      case RulePiece::Kind::literal:
        ok = text.substr(pos).starts_with(p.literal) && run(piece + 1, pos + p.literal.size());
        break;
      case RulePiece::Kind::forms:
        // If the rest fails after the first form, the second is tried: in "nodes left", "node"
        // leaves "s left", so "nodes" is needed.
        for (const std::string& form : p.forms)
          if (!ok && text.substr(pos).starts_with(form)) ok = run(piece + 1, pos + form.size());
        break;
      case RulePiece::Kind::number: {
        std::size_t end = pos;
        while (end < text.size() && isNumberChar(text[end])) ++end;
        // Gives back one character at a time, since a full stop is also a number character: before
        // a literal ".", taking "12." fails and "12" matches.
        for (; end > pos && !ok; --end) {
          groups.push_back(text.substr(pos, end - pos));
          ok = run(piece + 1, end);
          if (!ok) groups.resize(groupCount);
        }
        break;
      }
      case RulePiece::Kind::text: {
        const bool last = piece + 1 == pattern.pieces.size();
        const RulePiece* next = last ? nullptr : &pattern.pieces[piece + 1];
        const bool literalNext = next && next->kind == RulePiece::Kind::literal;
        // A final text group takes everything left. Otherwise it grows from empty, and before a
        // literal it jumps straight to that literal's next occurrence.
        for (std::size_t end = last ? text.size() : pos; end <= text.size() && !ok; ++end) {
          if (literalNext) {
            end = text.find(next->literal, end);
            if (end == std::string_view::npos) break;
          }
          groups.push_back(text.substr(pos, end - pos));
          ok = run(piece + 1, end);
          if (!ok) groups.resize(groupCount);
        }
        break;
      }
    }
    if (!ok) memo = 1;
    return ok;
  }
};

std::string substituteGroups(std::string_view replacement,
                             const std::vector<std::string_view>& groups) {
  std::string out;
  out.reserve(replacement.size() + 64);
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    const char c = replacement[i];
    if (c == '$' && i + 1 < replacement.size()) {
      const char d = replacement[i + 1];
      if (d == '$') {
        out += '$';
        ++i;
        continue;
      }
      // One digit only; a number without a captured group stays as written. Inserted values are
      // not scanned again, so a "$1" inside a captured name survives.
      if (d >= '1' && d <= '9' && static_cast<std::size_t>(d - '1') < groups.size()) {
        out.append(groups[d - '1']);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

struct Fragments {
  std::vector<const std::pair<const std::string, std::string>*> leading, trailing;
};

// Keys shorter than this never serve as fragments.
constexpr std::size_t kMinFragmentBytes = 7;

// The lists point into translationTable(), whose entries never move. A key with a space at both
// ends is in both lists.
const Fragments& fragments() {
  static const Fragments found = [] {
    Fragments f;
    for (const auto& entry : translationTable()) {
      const std::string& key = entry.first;
      if (key.size() < kMinFragmentBytes) continue;
      if (key.back() == ' ') f.leading.push_back(&entry);
      if (key.front() == ' ') f.trailing.push_back(&entry);
    }
    return f;
  }();
  return found;
}

}  // namespace

MessageRule deriveMessageRule(std::string_view templateText, std::string_view french) {
  // The English key sets the style for both texts, so a "%" in the French of a brace key stays a
  // plain character.
  const PlaceholderStyle style = placeholderStyle(templateText);
  MessageRule rule;
  const std::vector<Placeholder> keyHolders = findPlaceholders(templateText, style);
  std::size_t at = 0;
  bool seenGroup = false;
  for (const Placeholder& h : keyHolders) {
    const std::string_view before = templateText.substr(at, h.offset - at);
    if (!seenGroup) rule.prefix.append(before);
    appendTemplateText(rule.pattern, before);
    if (h.literalPercent) {
      if (!seenGroup) rule.prefix += '%';
      appendLiteral(rule.pattern, "%");
    } else {
      seenGroup = true;
      rule.pattern.pieces.push_back(
          {h.textual ? RulePiece::Kind::text : RulePiece::Kind::number, {}, {}});
    }
    at = h.offset + h.length;
  }
  if (!seenGroup) rule.prefix.append(templateText.substr(at));
  appendTemplateText(rule.pattern, templateText.substr(at));
  // The prefix is what every match starts with: it ends where a counted word begins.
  rule.prefix.resize(std::min(rule.prefix.size(), rule.prefix.find("[[")));

  at = 0;
  int group = 0;
  for (const Placeholder& h : findPlaceholders(french, style)) {
    appendReplacementLiteral(rule.replacement, french.substr(at, h.offset - at));
    if (h.literalPercent) {
      rule.replacement += '%';
    } else {
      rule.replacement += '$';
      // French placeholders take groups by position, not by kind, so the French text must keep the
      // key's order and have at most nine: "Nœud %d : %s" becomes "Nœud $1 : $2".
      rule.replacement += static_cast<char>('1' + group++);
    }
    at = h.offset + h.length;
  }
  appendReplacementLiteral(rule.replacement, french.substr(at));
  return rule;
}

// matchRulePattern walks the pieces and does not read this text, so a change to how a kind matches
// has to be made in both.
std::string rulePatternText(const RulePattern& pattern) {
  std::string out;
  for (const RulePiece& p : pattern.pieces) {
    switch (p.kind) {
      case RulePiece::Kind::number:
        out += "([-+0-9.eE]+)";
        break;
      case RulePiece::Kind::text:
        out += "(.*?)";
        break;
      case RulePiece::Kind::forms:
        out += "(?:";
        for (const std::string& form : p.forms) {
          if (&form != &p.forms.front()) out += '|';
          for (const char c : form) {
            if (std::strchr(" .-+#|()", c) != nullptr) out += '\\';
            out += c;
          }
        }
        out += ')';
        break;
      case RulePiece::Kind::literal:
        for (const char c : p.literal) {
          if (std::strchr(" .-+#|()", c) != nullptr) out += '\\';
          out += c;
        }
        break;
    }
  }
  return out;
}

bool matchRulePattern(const RulePattern& pattern, std::string_view text,
                      std::vector<std::string_view>& groups) {
  groups.clear();
  Matcher m{pattern, text, groups,
            std::vector<char>((pattern.pieces.size() + 1) * (text.size() + 1), 0)};
  // The groups are views into text and live no longer than it does; after a failed match the list
  // is empty.
  return m.run(0, 0);
}

const std::vector<MessageRule>& messageRules() {
  // A function-local static is built once even when two threads arrive together.
  static const std::vector<MessageRule> rules = [] {
    std::vector<MessageRule> built;
    const TranslationMap& table = translationTable();
    for (const char* key : kRuleTemplates) {
      const auto entry = table.find(std::string_view(key));
      if (entry == table.end()) continue;
      built.push_back(deriveMessageRule(key, entry->second));
    }
    return built;
  }();
  return rules;
}

// Does not look at interfaceLanguage: translate returns early for English, while translateLabel
// calls this in both languages.
const char* translateMessage(const char* text) {
  if (text == nullptr) return text;
  const std::string_view message(text);
  if (message.size() <= kMaxRuleInputBytes) {
    std::vector<std::string_view> groups;
    for (const MessageRule& rule : messageRules()) {
      // Cheap rejection before matchRulePattern allocates its failure table.
      if (!message.starts_with(rule.prefix)) continue;
      if (matchRulePattern(rule.pattern, message, groups))
        return internText(withCountForms(substituteGroups(rule.replacement, groups), 0));
    }
  }

  const std::pair<const std::string, std::string>* lead = nullptr;
  const std::pair<const std::string, std::string>* trail = nullptr;
  for (const auto* entry : fragments().leading)
    if (message.starts_with(entry->first) && (!lead || entry->first.size() > lead->first.size()))
      lead = entry;
  for (const auto* entry : fragments().trailing)
    if (message.ends_with(entry->first) && (!trail || entry->first.size() > trail->first.size()))
      trail = entry;
  if (!lead && !trail) return text;
  const std::size_t p = lead ? lead->first.size() : 0;
  const std::size_t s = message.size() - (trail ? trail->first.size() : 0);
  // Beginning and ending would overlap, so the text stays as it is. With "Cannot open " as the
  // beginning and no ending, "Cannot open a.txt" has p 12 and s 17 and keeps "a.txt".
  if (s < p) return text;
  std::string out;
  if (lead) out += lead->second;
  out.append(message.substr(p, s - p));
  if (trail) out += trail->second;
  return internText(std::move(out));
}

}  // namespace pelk
