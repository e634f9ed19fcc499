#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pelk {

// One piece of a rule's pattern: literal bytes, a number group ([-+0-9.eE]+, greedy), a text
// group (.*?, lazy) or a counted word's forms (either one, no group).
struct RulePiece {
  enum class Kind { literal, number, text, forms };
  Kind kind = Kind::literal;
  std::string literal;
  std::vector<std::string> forms;
};

// A whole-message pattern. Matched by a backtracking search with memoised failures, so long
// inputs cost bounded time and no deep recursion.
struct RulePattern {
  std::vector<RulePiece> pieces;
};

struct MessageRule {
  std::string prefix;       // literal English text before the first placeholder
  RulePattern pattern;      // the template with each placeholder as a capture group
  std::string replacement;  // French, with $1 .. $5 for the groups
};

// Longer texts are never given to the rules (the longest template is far shorter); the
// fragment fallback still applies to them.
inline constexpr std::size_t kMaxRuleInputBytes = 4096;

// The rule of one format key and its French text.
MessageRule deriveMessageRule(std::string_view templateText, std::string_view french);

// The pattern in ECMAScript regular-expression syntax, as the rule was specified.
std::string rulePatternText(const RulePattern& pattern);

// Whole-text match with ECMAScript priorities (greedy numbers, lazy texts); fills the groups.
bool matchRulePattern(const RulePattern& pattern, std::string_view text,
                      std::vector<std::string_view>& groups);

// The 230 rules in order; the first matching rule wins. Built on first use.
const std::vector<MessageRule>& messageRules();

// The French text of an already formatted English message: a rewritten text, interned until the
// next frame start, or `text` itself when nothing applies.
const char* translateMessage(const char* text);

}  // namespace pelk
