#include "terminal_output.h"

#include <vector>

namespace rt {

namespace {

constexpr char kEsc = '\x1b';

// CSI finals that only move the cursor or set a mode: they draw nothing,
// so pending attributes need not be sent before them.
bool moves_only(char final, std::string_view params) {
  switch (final) {
    case 'H': case 'f': case 'G': case 'd': case 'A': case 'B': case 'C': case 'D': case 'E': case 'F':
      return true;
    case 'h': case 'l':
      return !params.empty() && params[0] == '?';
    default:
      return false;
  }
}

std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  for (;;) {
    std::size_t semi = s.find(';', at);
    out.push_back(s.substr(at, semi == std::string_view::npos ? std::string_view::npos : semi - at));
    if (semi == std::string_view::npos) break;
    at = semi + 1;
  }
  return out;
}

int number(std::string_view p) {
  if (p.empty()) return 0;
  int n = 0;
  for (char c : p) {
    if (c < '0' || c > '9' || n > 1000) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string SgrCoalescer::encode(const State& s, const State& from) {
  std::string out;
  if (!from.known || s.attrs != from.attrs || s.fg != from.fg || s.bg != from.bg) {
    out = "\x1b[0";
    for (unsigned a = 1; a <= 9; ++a)
      if (s.attrs & (1u << a)) out += ";" + std::to_string(a);
    if (!s.fg.empty()) out += ";" + s.fg;
    if (!s.bg.empty()) out += ";" + s.bg;
    out += "m";
  }
  if (!from.known || s.g0 != from.g0) {
    out += "\x1b(";
    out += s.g0;
  }
  return out;
}

void SgrCoalescer::flush(std::string& out) {
  if (!pending_.known || pending_ == emitted_) return;
  out += encode(pending_, emitted_);
  emitted_ = pending_;
}

void SgrCoalescer::apply_sgr(std::string_view params, std::string_view raw, std::string& out) {
  State next = pending_;
  bool understood = next.known;
  std::vector<std::string_view> ps = split(params);
  for (std::size_t i = 0; i < ps.size() && understood; ++i) {
    std::string_view p = ps[i];
    if (p.find(':') != std::string_view::npos) {
      // "38:2::r:g:b" and the like: one parameter that sets a colour.
      if (p.starts_with("38:")) next.fg = p;
      else if (p.starts_with("48:")) next.bg = p;
      else understood = false;
      continue;
    }
    int n = number(p);
    if (n == 0) {
      next = State{};
      next.g0 = pending_.g0;
    } else if (n >= 1 && n <= 9) {
      next.attrs |= 1u << n;
    } else if (n == 22) {
      next.attrs &= ~((1u << 1) | (1u << 2));
    } else if (n >= 23 && n <= 29 && n != 26) {
      next.attrs &= ~(1u << (n - 20));
    } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
      next.fg = p;
    } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
      next.bg = p;
    } else if (n == 39) {
      next.fg.clear();
    } else if (n == 49) {
      next.bg.clear();
    } else if ((n == 38 || n == 48) && i + 2 < ps.size() && ps[i + 1] == "5") {
      (n == 38 ? next.fg : next.bg) = std::string(p) + ";5;" + std::string(ps[i + 2]);
      i += 2;
    } else if ((n == 38 || n == 48) && i + 4 < ps.size() && ps[i + 1] == "2") {
      (n == 38 ? next.fg : next.bg) = std::string(p) + ";2;" + std::string(ps[i + 2]) + ";" +
                                      std::string(ps[i + 3]) + ";" + std::string(ps[i + 4]);
      i += 4;
    } else {
      understood = false;
    }
  }
  if (understood) {
    pending_ = next;
    return;
  }
  // Something this filter does not model: send what is pending and the
  // sequence itself as they are, and model nothing until a full reset.
  flush(out);
  out += raw;
  pending_.known = false;
  emitted_.known = false;
  if (params.empty() || params == "0") pending_ = emitted_ = State{};
}

std::string SgrCoalescer::filter(std::string_view chunk, bool final) {
  std::string in = carry_ + std::string(chunk);
  carry_.clear();
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    char c = in[i];
    if (c != kEsc) {
      // Motions that paint nothing; everything else draws or may scroll.
      if (!(c == '\r' || c == '\b' || c == '\a' || c == '\t')) flush(out);
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= in.size()) {
      carry_ = in.substr(i);
      break;
    }
    char kind = in[i + 1];
    if (kind == '[') {
      std::size_t j = i + 2;
      while (j < in.size() && !(in[j] >= 0x40 && in[j] <= 0x7e)) ++j;
      if (j >= in.size()) {
        carry_ = in.substr(i);
        break;
      }
      std::string_view params(in.data() + i + 2, j - i - 2);
      std::string_view raw(in.data() + i, j - i + 1);
      char final_byte = in[j];
      bool private_params = !params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<' || params[0] == '=');
      if (final_byte == 'm' && !private_params) {
        apply_sgr(params, raw, out);
      } else {
        if (!moves_only(final_byte, params)) flush(out);
        out += raw;
      }
      i = j + 1;
      continue;
    }
    if (kind == '(') {
      if (i + 2 >= in.size()) {
        carry_ = in.substr(i);
        break;
      }
      if (pending_.known) {
        pending_.g0 = in[i + 2];
      } else {
        out.append(in, i, 3);
      }
      i += 3;
      continue;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
      // A string sequence, ended by BEL or ESC \: passed as it is.
      std::size_t j = i + 2;
      std::size_t end = std::string::npos;
      for (; j < in.size(); ++j) {
        if (in[j] == '\a') {
          end = j + 1;
          break;
        }
        if (in[j] == kEsc && j + 1 < in.size() && in[j + 1] == '\\') {
          end = j + 2;
          break;
        }
      }
      if (end == std::string::npos) {
        carry_ = in.substr(i);
        break;
      }
      out.append(in, i, end - i);
      i = end;
      continue;
    }
    // Any other escape: send the pending attributes first. Restoring the
    // cursor (ESC 8) or a reset (ESC c) also sets attributes we do not
    // track, so after them nothing is assumed.
    flush(out);
    out.append(in, i, 2);
    if (kind == '8' || kind == 'c') {
      emitted_.known = false;
    }
    i += 2;
  }
  if (final) {
    // Curses has ended: the terminal is left with what it meant to leave.
    if (!carry_.empty()) {
      out += carry_;
      carry_.clear();
    }
    flush(out);
  }
  return out;
}

}  // namespace rt
