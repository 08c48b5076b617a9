#include "keydecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "keys.h"

namespace rt {

namespace {

constexpr char kEscByte = '\x1b';

// What one parse step found at the start of the buffer.
struct Step {
  enum Kind { kKey, kDrop, kIncomplete } kind;
  std::string key;
  std::size_t used = 0;
  // Set when a sequence was given up before its end: the rest of it, when
  // it comes, is swallowed too.
  KeyDecoder::Skip skip = KeyDecoder::Skip::kNone;
};

Step key_of(std::string k, std::size_t used) { return Step{Step::kKey, std::move(k), used}; }
Step unknown(std::size_t used) { return key_of(KeyDecoder::kUnknown, used); }
Step unknown_cut(std::size_t used, KeyDecoder::Skip rest) {
  Step s = unknown(used);
  s.skip = rest;
  return s;
}
Step incomplete() { return Step{Step::kIncomplete, {}, 0}; }

// The extended keys, with their PC scan codes plain, with Shift, with Ctrl
// and with Alt (0 where the PC has none).
enum Named { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };
struct Codes {
  int plain, shift, ctrl, alt;
};
constexpr std::array<Codes, 22> kCodes = {{
    {72, 72, 141, 152},    // up
    {80, 80, 145, 160},    // down
    {75, 75, 115, 155},    // left
    {77, 77, 116, 157},    // right
    {71, 71, 119, 151},    // home
    {79, 79, 117, 159},    // end
    {73, 73, 132, 153},    // page up
    {81, 81, 118, 161},    // page down
    {82, 82, 146, 162},    // insert
    {83, 83, 147, 163},    // delete
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
}};

// The modifier parameter of xterm's forms: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8.
std::string extended_key(int named, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  const Codes& c = kCodes[static_cast<std::size_t>(named)];
  int code;
  if (bits & 8)
    code = 0;
  else if (bits & 4)
    code = (bits & 2) ? 0 : c.ctrl;
  else if (bits & 2)
    code = c.alt;
  else if (bits & 1)
    code = c.shift;
  else
    code = c.plain;
  return code == 0 ? KeyDecoder::kUnknown : key::extended(code);
}

Step named_key(int named, int modifier, std::size_t used) { return key_of(extended_key(named, modifier), used); }

// The key named by the number of a "CSI n ~" sequence, or -1.
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;  // vt220 and Linux console; rxvt
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kF1 + 5 + (n - 17);
    case 23:
      return kF1 + 10;
    case 24:
      return kF1 + 11;
    default:
      return -1;
  }
}

// The key named by the final letter of "CSI A" or "SS3 A" forms, or -1.
int letter_key(char f) {
  switch (f) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kF1 + (f - 'P');
    default:
      return -1;
  }
}

// Parameters "1;5" of a sequence; false when they hold anything but digits
// and semicolons (private forms such as mouse reports).
bool parse_params(std::string_view p, std::vector<int>& out) {
  out.clear();
  int value = -1;
  for (char c : p) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 100000) return false;
    } else if (c == ';') {
      out.push_back(value);
      value = -1;
    } else {
      return false;
    }
  }
  if (!p.empty()) out.push_back(value);
  return true;
}

int param(const std::vector<int>& ps, std::size_t i, int fallback) {
  return i < ps.size() && ps[i] >= 0 ? ps[i] : fallback;
}

Step parse_csi(std::string_view s) {
  // s starts with ESC [.
  if (s.size() < 3) return incomplete();
  if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (s.size() < 4) return incomplete();
    char f = s[3];
    if (f >= 'A' && f <= 'E') return named_key(kF1 + (f - 'A'), 1, 4);
    return unknown(4);
  }
  if (s[2] == 'M') {  // X10 mouse report: three raw bytes follow
    if (s.size() < 6) return incomplete();
    return unknown(6);
  }
  constexpr std::size_t kMaxLength = 64;
  std::size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  std::size_t params_end = i;
  // rxvt ends its Shift forms with '$', which is an intermediate byte in
  // the general form of a sequence.
  if (i < s.size() && s[i] == '$' && i < kMaxLength) {
    std::vector<int> ps;
    if (!parse_params(s.substr(2, params_end - 2), ps)) return unknown(i + 1);
    int named = tilde_key(param(ps, 0, -1));
    return named < 0 ? unknown(i + 1) : named_key(named, 2, i + 1);
  }
  // Intermediate bytes, and parameter bytes out of place after them: still
  // one sequence up to its final byte, which no key has.
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) ++i;
  if (i >= s.size()) return i >= kMaxLength ? unknown_cut(i, KeyDecoder::Skip::kCsi) : incomplete();
  unsigned char f = static_cast<unsigned char>(s[i]);
  if (f < 0x40 || f > 0x7E) return unknown(i);  // broken: the byte starts anew
  std::size_t used = i + 1;
  // Too long to have been kept whole had it come in two reads: unknown in
  // one read too, so that the keys never depend on where a read ended.
  if (used > kMaxLength) return unknown(used);
  if (params_end != i) return unknown(used);  // intermediates: no key has them
  std::string_view p = s.substr(2, params_end - 2);
  std::vector<int> ps;
  if (!parse_params(p, ps)) return unknown(used);
  char fc = static_cast<char>(f);
  if (fc == '~' || fc == '^' || fc == '@') {
    int n = param(ps, 0, -1);
    if (fc == '~' && (n == 200 || n == 201) && ps.size() == 1) return Step{Step::kDrop, {}, used};
    int named = tilde_key(n);
    if (named < 0) return unknown(used);
    int modifier = fc == '^' ? 5 : fc == '@' ? 6 : param(ps, 1, 1);  // rxvt Ctrl, Ctrl+Shift
    return named_key(named, modifier, used);
  }
  if (fc >= 'a' && fc <= 'd' && ps.empty()) {  // rxvt Shift+arrow
    constexpr int arrows[] = {kUp, kDown, kRight, kLeft};
    return named_key(arrows[fc - 'a'], 2, used);
  }
  if (fc == 'Z' && ps.empty()) return key_of(key::extended(15), used);  // Shift+Tab
  int named = letter_key(fc);
  if (named < 0) return unknown(used);
  if (ps.size() > 2 || param(ps, 0, 1) != 1) return unknown(used);
  return named_key(named, param(ps, 1, 1), used);
}

Step parse_ss3(std::string_view s) {
  // s starts with ESC O.
  std::size_t i = 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  constexpr std::size_t kMaxLength = 16;
  if (i >= s.size()) return i >= kMaxLength ? unknown_cut(i, KeyDecoder::Skip::kSs3) : incomplete();
  char f = s[i];
  // A byte that cannot end the sequence breaks it and starts anew.
  if (f < 0x40 || f > 0x7E) return unknown(i);
  std::size_t used = i + 1;
  if (i >= kMaxLength) return unknown(used);  // as if it had come in two reads
  std::vector<int> ps;
  if (!parse_params(s.substr(2, i - 2), ps)) return unknown(used);
  // Old xterm puts the modifier alone after the O: ESC O 2 P.
  int modifier = ps.empty() ? 1 : param(ps, ps.size() - 1, 1);
  if (f >= 'a' && f <= 'd' && ps.empty()) {  // rxvt Ctrl+arrow
    constexpr int arrows[] = {kUp, kDown, kRight, kLeft};
    return named_key(arrows[f - 'a'], 5, used);
  }
  if (ps.empty()) {
    // The keypad in application mode.
    if (f == 'M') return key_of(key::ch(key::kEnter), used);
    if (f >= 'j' && f <= 'y') return key_of(key::ch("*+,-./0123456789"[f - 'j']), used);
    if (f == 'X') return key_of("=", used);
  }
  int named = letter_key(f);
  if (named < 0) return unknown(used);
  return named_key(named, modifier, used);
}

// Operating-system commands, device controls and the like: strings ended by
// BEL or ESC \ that only a terminal's answers contain.
Step parse_string_sequence(std::string_view s) {
  constexpr std::size_t kMaxLength = 4096;
  for (std::size_t i = 2; i < s.size(); ++i) {
    if (s[i] == '\a') return unknown(i + 1);
    if (s[i] == kEscByte) {
      if (i + 1 >= s.size()) return incomplete();
      return unknown(s[i + 1] == '\\' ? i + 2 : i);
    }
    if (i >= kMaxLength) return unknown_cut(i, KeyDecoder::Skip::kString);
  }
  return incomplete();
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A character of two or more bytes of UTF-8 (or a stray byte): one key.
Step parse_utf8(std::string_view s, std::size_t at) {
  unsigned char lead = static_cast<unsigned char>(s[at]);
  std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 1;
  std::size_t i = at + 1;
  while (i < at + length) {
    if (i >= s.size()) return incomplete();
    if (!is_continuation(s[i])) break;
    ++i;
  }
  return unknown(i);
}

Step parse(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == 0x1b) {
    if (s.size() < 2) return incomplete();
    char c1 = s[1];
    if (c1 == '[') return parse_csi(s);
    if (c1 == 'O') return parse_ss3(s);
    if (c1 == kEscByte) return key_of(key::ch(key::kEsc), 1);  // the first stands alone
    if (c1 == ']' || c1 == 'P' || c1 == '_' || c1 == '^' || c1 == 'X') return parse_string_sequence(s);
    // Alt with a key: the PC gives no such key to these programs.
    if (static_cast<unsigned char>(c1) >= 0x80) {
      Step rest = parse_utf8(s, 1);
      return rest.kind == Step::kIncomplete ? rest : unknown(rest.used);
    }
    return unknown(2);
  }
  if (c == '\r' || c == '\n') return key_of(key::ch(key::kEnter), 1);
  if (c == 0x7F || c == 0x08) return key_of(key::ch(key::kBackspace), 1);
  if (c == 0) return key_of(key::extended(3), 1);  // Ctrl+@, as the PC gives it
  if (c < 0x80) return key_of(std::string(1, static_cast<char>(c)), 1);
  return parse_utf8(s, 0);
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Time now) {
  if (bytes.empty()) return;
  expire(now);
  pending_.append(bytes);
  last_ = now;
  decode();
}

std::string KeyDecoder::next(Time now) {
  expire(now);
  if (keys_.empty()) return {};
  std::string k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

std::optional<KeyDecoder::Time> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_ + wait_;
}

void KeyDecoder::forget() {
  pending_.clear();
  keys_.clear();
  skip_ = Skip::kNone;
}

KeyDecoder::Time KeyDecoder::esc_delay(const char* value) {
  if (value == nullptr || *value == '\0') return kEscDelay;
  long ms = 0;
  for (const char* c = value; *c; ++c) {
    if (*c < '0' || *c > '9' || c - value >= 5) return kEscDelay;
    ms = ms * 10 + (*c - '0');
  }
  if (ms > 10000) return kEscDelay;
  return std::chrono::milliseconds(ms);
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_hex(std::string& out, std::string_view bytes) {
  for (unsigned char c : bytes) {
    out.push_back(kHexDigits[c >> 4]);
    out.push_back(kHexDigits[c & 15]);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool from_hex(std::string_view hex, std::string& out) {
  out.clear();
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

// "k1.k2/pending/s": each key and the bytes waiting in hex, then the skip.
std::string KeyDecoder::hand_over() const {
  if (keys_.empty() && pending_.empty() && skip_ == Skip::kNone) return {};
  std::string out;
  for (const std::string& k : keys_) {
    if (!out.empty()) out.push_back('.');
    append_hex(out, k);
  }
  out.push_back('/');
  append_hex(out, pending_);
  out.push_back('/');
  out.push_back(static_cast<char>('0' + static_cast<int>(skip_)));
  return out;
}

void KeyDecoder::take_over(std::string_view text, Time now) {
  const std::size_t slash = text.find('/');
  const std::size_t second = slash == std::string_view::npos ? slash : text.find('/', slash + 1);
  if (second == std::string_view::npos || text.size() != second + 2) return;
  const int skip = text[second + 1] - '0';
  if (skip < 0 || skip > static_cast<int>(Skip::kIntro)) return;
  std::deque<std::string> keys;
  std::string_view list = text.substr(0, slash);
  while (!list.empty()) {
    std::size_t dot = std::min(list.find('.'), list.size());
    std::string key;
    // A key is one character, or character 0 and a scan code.
    if (!from_hex(list.substr(0, dot), key) || key.empty() || key.size() > 2 || (key.size() == 2) != (key[0] == 0))
      return;
    keys.push_back(std::move(key));
    list.remove_prefix(std::min(dot + 1, list.size()));
  }
  std::string pending;
  if (!from_hex(text.substr(slash + 1, second - slash - 1), pending)) return;
  keys_.insert(keys_.begin(), keys.begin(), keys.end());
  pending_ = std::move(pending);
  last_ = now;
  skip_ = static_cast<Skip>(skip);
  rest_until_ = skip_ == Skip::kNone ? Time::min() : now + wait_ + rest_wait_;
  decode();
}

// Swallows the rest of a sequence given up before its end, from at; returns
// where the bytes after it begin. skip_ stays set while the end has not
// come.
std::size_t KeyDecoder::swallow(std::size_t at) {
  const std::string& s = pending_;
  auto is = [&](std::size_t i, unsigned char lo, unsigned char hi) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    return c >= lo && c <= hi;
  };
  while (at < s.size()) {
    switch (skip_) {
      case Skip::kCsi:
      case Skip::kSs3:
        // What the short form takes: any parameter or intermediate byte of
        // CSI, only digits and ";" of SS3.
        if (skip_ == Skip::kCsi ? is(at, 0x20, 0x3F) : (is(at, '0', '9') || s[at] == ';')) {
          ++at;
          continue;
        }
        if (is(at, 0x40, 0x7E)) ++at;  // its final byte
        skip_ = Skip::kNone;
        return at;
      case Skip::kString:
        if (s[at] == '\a') {
          skip_ = Skip::kNone;
          return at + 1;
        }
        if (s[at] == kEscByte) {
          if (at + 1 >= s.size()) return at;  // ESC \ may follow
          skip_ = Skip::kNone;
          return s[at + 1] == '\\' ? at + 2 : at;
        }
        ++at;
        continue;
      case Skip::kIntro:
        if (s[at] == '[' || s[at] == 'O') {
          skip_ = s[at] == '[' ? Skip::kCsi : Skip::kSs3;
          ++at;
          continue;
        }
        skip_ = Skip::kNone;
        return at;
      case Skip::kNone:
        return at;
    }
  }
  return at;
}

void KeyDecoder::decode() {
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (skip_ != Skip::kNone) {
      at = swallow(at);
      if (skip_ != Skip::kNone) break;
      continue;
    }
    Step step = parse(std::string_view(pending_).substr(at));
    if (step.kind == Step::kIncomplete) break;
    if (step.kind == Step::kKey) keys_.push_back(std::move(step.key));
    at += step.used;
    skip_ = step.skip;
    rest_until_ = Time::min();
  }
  pending_.erase(0, at);
}

namespace {

// What of a sequence cut off after these bytes is still to come.
KeyDecoder::Skip rest_of(const std::string& started) {
  if (started.size() < 2 || started[0] != kEscByte) return KeyDecoder::Skip::kNone;
  switch (started[1]) {
    case '[':
      return KeyDecoder::Skip::kCsi;
    case 'O':
      return KeyDecoder::Skip::kSs3;
    case ']':
    case 'P':
    case '_':
    case '^':
    case 'X':
      return KeyDecoder::Skip::kString;
    default:
      return KeyDecoder::Skip::kNone;
  }
}

}  // namespace

void KeyDecoder::expire(Time now) {
  // A cut-off sequence whose end never came: what follows is typed anew.
  if (skip_ != Skip::kNone) {
    if (now < std::max(last_ + wait_, rest_until_)) return;
    skip_ = Skip::kNone;
    pending_.clear();
    return;
  }
  if (pending_.empty() || now - last_ < wait_) return;
  // Nothing more came: what waits is taken as it is. Only whole keys
  // precede it, so it is one incomplete sequence from its first byte on.
  const bool lone_esc = pending_ == "\x1b";
  keys_.push_back(lone_esc ? key::ch(key::kEsc) : kUnknown);
  // Its rest may still be on the way, over a slow link: it is not to come
  // as text (an arrow key's "[A" as the letter A).
  if (rest_wait_ > Time{0}) {
    skip_ = lone_esc ? Skip::kIntro : rest_of(pending_);
    rest_until_ = last_ + wait_ + rest_wait_;
  }
  pending_.clear();
}

}  // namespace rt
