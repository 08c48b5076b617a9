// Keys as the programs read them: empty when none is waiting, one character
// for an ordinary key, or character 0 followed by the PC scan code for an
// extended key.
#pragma once

#include <string>
#include <string_view>

namespace rt::key {

inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;

// PC scan codes of the extended keys.
inline constexpr int kF1 = 59;  // F1-F10 are 59-68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;

namespace detail {
inline constexpr char kSingles[] = {kEnter, kEsc};
inline constexpr char kExtended[] = {'\0', kF1, '\0', kUp, '\0', kDown, '\0', kLeft, '\0', kRight};
}  // namespace detail

// The keys as constants, for key tables (keymap.h) and comparisons.
inline constexpr std::string_view kEnterKey(detail::kSingles, 1);
inline constexpr std::string_view kEscKey(detail::kSingles + 1, 1);
inline constexpr std::string_view kF1Key(detail::kExtended, 2);
inline constexpr std::string_view kUpArrow(detail::kExtended + 2, 2);
inline constexpr std::string_view kDownArrow(detail::kExtended + 4, 2);
inline constexpr std::string_view kLeftArrow(detail::kExtended + 6, 2);
inline constexpr std::string_view kRightArrow(detail::kExtended + 8, 2);

inline std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
inline std::string ch(char c) { return std::string(1, c); }
inline bool is_extended(std::string_view k) { return k.size() == 2 && k[0] == '\0'; }
// The scan code of an extended key, -1 for any other.
inline int scan_code(std::string_view k) { return is_extended(k) ? static_cast<unsigned char>(k[1]) : -1; }
// The code of the last character of a key (the up arrow and "H" both give 72).
inline int last_code(std::string_view k) { return k.empty() ? -1 : static_cast<unsigned char>(k.back()); }

inline const std::string kUpKey(kUpArrow);
inline const std::string kDownKey(kDownArrow);
inline const std::string kLeftKey(kLeftArrow);
inline const std::string kRightKey(kRightArrow);

}  // namespace rt::key
