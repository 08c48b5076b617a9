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

inline std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
inline std::string ch(char c) { return std::string(1, c); }
inline bool is_extended(std::string_view k) { return k.size() == 2 && k[0] == '\0'; }
// The scan code of an extended key, -1 for any other.
inline int scan_code(std::string_view k) { return is_extended(k) ? static_cast<unsigned char>(k[1]) : -1; }
// The code of the last character of a key (the up arrow and "H" both give 72).
inline int last_code(std::string_view k) { return k.empty() ? -1 : static_cast<unsigned char>(k.back()); }

inline const std::string kUpKey = extended(kUp);
inline const std::string kDownKey = extended(kDown);
inline const std::string kLeftKey = extended(kLeft);
inline const std::string kRightKey = extended(kRight);

}  // namespace rt::key
