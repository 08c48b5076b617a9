// A screen's keys as a table: which key does what, and the legend a screen
// may show for it. Key dispatch looks the key up here instead of testing
// it in a chain of comparisons, so a key and its meaning stand in one line.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace rt {

template <typename Action>
struct KeyBinding {
  // The key as the keyboard gives it. A letter matches in either case; an
  // extended key is character 0 and its scan code.
  std::string_view key;
  Action action;
  std::string_view legend = {};  // for a row-25 legend; empty where the key has none
};

// Whether key is the bound key: a letter in either case, anything else exactly.
constexpr bool key_matches(std::string_view bound, std::string_view key) {
  if (bound.size() != key.size()) return false;
  if (bound.size() == 1) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(bound[0]) == upper(key[0]);
  }
  return bound == key;
}

// The action bound to key in table, or none.
template <typename Action>
constexpr std::optional<Action> action_for(std::span<const KeyBinding<Action>> table, std::string_view key) {
  for (const KeyBinding<Action>& b : table)
    if (key_matches(b.key, key)) return b.action;
  return std::nullopt;
}

template <typename Action, std::size_t N>
constexpr std::optional<Action> action_for(const KeyBinding<Action> (&table)[N], std::string_view key) {
  return action_for(std::span<const KeyBinding<Action>>(table, N), key);
}

}  // namespace rt
