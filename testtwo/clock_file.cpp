/*
 * Turns a pair's clock state into text lines and back, and reads such a file from a folder. The
 * writing side, lines_of, and the reading side, parse, share the constants of the header and the
 * factor helpers of the handover code, so a change to the format has to be made in both. For a
 * file on disk, read gathers the bytes, splits them into lines and leaves every judgement of the
 * content to parse, which accepts a whole file or nothing.
 */
#include "testtwo/clock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/handover.h"

namespace testtwo::clock_file {

namespace {

// A whole number written as std::to_string writes it, from 1 to most.
std::optional<int> count_of(std::string_view text, int most) {
  // At most four digits, so value stays within 9999 and cannot overflow; refusing a leading zero
  // also refuses "0" itself.
  if (text.empty() || text.size() > 4 || text[0] == '0') return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

}  // namespace

std::string name_of(std::string_view pair_code) { return "T" + std::string(pair_code) + ".CLK"; }

std::vector<std::string> lines_of(const State& state) {
  std::vector<std::string> lines{std::string(kFirstLine),
                                 "factor " + rt::handover::time_factor_text(state.time_factor)};
  if (state.learning_answers) lines.emplace_back(kLearningLine);
  // The map iterates by ascending section number, the order parse insists on.
  for (const auto& [section, seconds] : state.seconds_left)
    lines.push_back("section " + std::to_string(section) + " " + std::to_string(seconds));
  lines.emplace_back(kLastLine);
  return lines;
}

std::optional<State> parse(std::span<const std::string> lines, std::array<int, 2> sections) {
  // At least three lines makes lines[1] and lines[2] below valid to index.
  if (lines.size() < 3 || lines.size() > kMostLines) return std::nullopt;
  if (lines.front() != kFirstLine || lines.back() != kLastLine) return std::nullopt;
  State state;
  const std::string_view factor = lines[1];
  if (!factor.starts_with("factor ")) return std::nullopt;
  const std::optional<double> f = rt::handover::time_factor_of(factor.substr(7));
  if (!f) return std::nullopt;
  state.time_factor = *f;
  std::size_t i = 2;
  if (lines[i] == kLearningLine) {
    state.learning_answers = true;
    ++i;
  }
  int last_section = 0;
  // Stops before the last line, already matched above; no section lines at all is valid.
  for (; i + 1 < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!line.starts_with("section ")) return std::nullopt;
    const std::string_view rest = line.substr(8);
    // "section 1 1020" leaves "1 1020", split into 1 and 1020; a second blank would stay in the
    // seconds and fail count_of.
    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::optional<int> section = count_of(rest.substr(0, blank), 99);
    const std::optional<int> seconds = count_of(rest.substr(blank + 1), kMostSeconds);
    if (!section || !seconds || (*section != sections[0] && *section != sections[1])) return std::nullopt;
    if (*section <= last_section) return std::nullopt;  // in section order, each once
    last_section = *section;
    state.seconds_left[*section] = *seconds;
  }
  return state;
}

std::optional<State> read(const std::filesystem::path& folder, std::string_view pair_code,
                          std::array<int, 2> sections) {
  const std::filesystem::path path = folder / name_of(pair_code);
  // Never through a link, never waiting on a pipe: a regular file only.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A whole file is far shorter than this; more is damage anyway.
    char buf[512];
    while (bytes.size() < 4096) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // If nothing was read, lines stays empty and parse refuses it. Splitting stops at seven lines,
  // one over kMostLines, enough for parse to refuse a longer file.
  std::vector<std::string> lines;
  std::size_t at = 0;
  // Lines as the programs read them: ended by LF or CR LF, the last one
  // perhaps by the end of the file.
  while (at < bytes.size() && lines.size() <= kMostLines) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // After a final LF this equals the size, so no empty line is added.
    at = end + 1;
  }
  return parse(lines, sections);
}

}  // namespace testtwo::clock_file
