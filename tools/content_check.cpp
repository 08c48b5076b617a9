#include "content_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "content_rules.h"

namespace trevanic::content {
namespace {

enum class End { lf, crlf, none };

struct Line {
  std::string text;  // without its line end
  End end = End::none;
};

std::vector<Line> split_lines(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back({bytes.substr(start), End::none});
      break;
    }
    std::size_t stop = lf;
    End end = End::lf;
    if (stop > start && bytes[stop - 1] == '\r') {
      --stop;
      end = End::crlf;
    }
    lines.push_back({bytes.substr(start, stop - start), end});
    start = lf + 1;
  }
  return lines;
}

std::string hex_byte(unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(c));
  return buffer;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string marker(char letter) { return std::string{'(', letter, ')'}; }

bool starts_with(const std::string& text, std::string_view prefix) { return text.starts_with(prefix); }

// The fault of a name that is there but holds no text: "is a named pipe,
// not a file".
std::string not_a_file(mode_t mode) {
  const char* kind = S_ISFIFO(mode)                   ? "a named pipe"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "a special file";
  return std::string("is ") + kind + ", not a file";
}

// One file under check: its lines and the faults found in it so far.
class File {
 public:
  File(const std::filesystem::path& folder, const std::string& name) : path_((folder / name).string()) {
    // The kind is looked at before the open, and the open never waits: a
    // named pipe among the files would otherwise hang the check.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
      add(0, "missing file");
      return;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      add(0, not_a_file(st.st_mode));
      return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      add(0, "cannot be read");
      return;
    }
    // Swapped for something else since the look: the open's own file counts.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      add(0, S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? "cannot be read" : not_a_file(st.st_mode));
      return;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        add(0, "cannot be read");
        return;
      }
      if (n == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    lines_ = split_lines(bytes);
    readable_ = true;
  }

  [[nodiscard]] bool readable() const { return readable_; }
  [[nodiscard]] int count() const { return static_cast<int>(lines_.size()); }

  // Text of line n (from 1), or nothing when the file is shorter.
  [[nodiscard]] const std::string* text(int n) const {
    if (n < 1 || n > count()) return nullptr;
    return &lines_[static_cast<std::size_t>(n - 1)].text;
  }
  [[nodiscard]] End end(int n) const { return lines_[static_cast<std::size_t>(n - 1)].end; }

  void add(int line, std::string problem) { faults_.push_back({path_, line, std::move(problem)}); }

  void expect_count(int expected, const std::string& what = {}) {
    if (count() != expected) {
      add(0, "has " + std::to_string(count()) + " lines, expected " + std::to_string(expected) + what);
    }
  }

  // Faults of the file's bytes that hold for every content file: printable
  // ASCII only, no trailing blanks, and every line ended the same way.
  void check_characters() {
    for (int n = 1; n <= count(); ++n) {
      const std::string& line = *text(n);
      std::optional<std::size_t> tab, control, foreign;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t') {
          if (!tab) tab = i;
        } else if (c < 32 || c == 127) {
          if (!control) control = i;
        } else if (c > 127) {
          if (!foreign) foreign = i;
        }
      }
      if (tab) add(n, "tab at column " + std::to_string(*tab + 1));
      if (control) {
        add(n, "control character " + hex_byte(static_cast<unsigned char>(line[*control])) + " at column " +
                   std::to_string(*control + 1));
      }
      if (foreign) {
        add(n, "non-ASCII byte " + hex_byte(static_cast<unsigned char>(line[*foreign])) + " at column " +
                   std::to_string(*foreign + 1));
      }
      if (!line.empty() && line.back() == ' ') add(n, "trailing blank");
    }
  }

  // Text files may end their lines in LF or in CR LF, but not both. The
  // ending most lines have is taken as the file's own, and only the first
  // line that breaks with it is reported.
  void check_uniform_ends() {
    int crlf = 0;
    int lf = 0;
    for (int n = 1; n <= count(); ++n) {
      if (end(n) == End::crlf) ++crlf;
      if (end(n) == End::lf) ++lf;
    }
    const End odd = crlf > lf ? End::lf : End::crlf;
    bool reported = false;
    for (int n = 1; n <= count(); ++n) {
      if (end(n) == End::none) {
        add(n, "no line end");
      } else if (lf > 0 && crlf > 0 && end(n) == odd && !reported) {
        add(n, odd == End::crlf ? "line ends in CR LF, most lines in LF" : "line ends in LF, most lines in CR LF");
        reported = true;
      }
    }
  }

  // The programs write the answer files with CR LF, and so must the empty state.
  void check_crlf_ends() {
    bool reported = false;
    for (int n = 1; n <= count(); ++n) {
      if (end(n) == End::none) {
        add(n, "no line end");
      } else if (end(n) == End::lf && !reported) {
        add(n, "line ends in LF, expected CR LF");
        reported = true;
      }
    }
  }

  std::vector<Fault> take_faults() {
    std::stable_sort(faults_.begin(), faults_.end(), [](const Fault& a, const Fault& b) { return a.line < b.line; });
    return std::move(faults_);
  }

 private:
  std::string path_;
  std::vector<Line> lines_;
  std::vector<Fault> faults_;
  bool readable_ = false;
};

void check_length(File& file, int n, const std::string& line, const std::string& what, int limit) {
  if (static_cast<int>(line.size()) > limit) {
    file.add(n, what + " has " + std::to_string(line.size()) + " characters, at most " + std::to_string(limit));
  }
}

// The module shows a line in rows of piece_width characters and breaks it
// wherever a row is full, so a row may end only at a blank (or right after a
// hyphen): a word that does not fit is pushed to the next row with blanks.
// Only the rows within limit are shown.
void check_rows(File& file, int n, const std::string& line, const std::string& what, int limit) {
  const std::size_t shown = std::min(line.size(), static_cast<std::size_t>(limit));
  for (std::size_t b = piece_width; b < shown; b += piece_width) {
    const char before = line[b - 1];
    const char after = line[b];
    if (before != ' ' && after != ' ' && before != '-') {
      const std::size_t from = b - std::min<std::size_t>(b, 12);
      file.add(n, what + " breaks a word between rows at column " + std::to_string(b) + " (" +
                      in_quotes(line.substr(from, b - from) + "|" + line.substr(b, 12)) +
                      "): pad with blanks so that the word starts the next row");
      return;
    }
  }
}

// A line the question screen shows: within its limit and broken into rows
// between words.
void check_shown(File& file, int n, const std::string& line, const std::string& what, int limit) {
  check_length(file, n, line, what, limit);
  check_rows(file, n, line, what, limit);
}

void check_not_empty(File& file, int n, const std::string& line, const std::string& what) {
  if (line.empty()) file.add(n, what + " is empty");
}

void check_question(File& file, const Pair& pair, int q, int base) {
  const char key = pair.key_letter(q);
  auto line = [&](int k) { return file.text(base + k); };

  if (const std::string* lead = line(1)) {
    check_not_empty(file, base + 1, *lead, "lead line");
    check_shown(file, base + 1, *lead, "lead line", lead_limit);
    if (comparison(pair, q) && !lead->empty() &&
        (lead->find("Column A") == std::string::npos || lead->find("Column B") == std::string::npos)) {
      file.add(base + 1, "lead line of a quantitative comparison must give \"Column A\" and \"Column B\"");
    }
  }

  for (int c = 0; c < 5; ++c) {
    const char letter = static_cast<char>('A' + c);
    const int n = base + 2 + c;
    const std::string* choice = line(2 + c);
    if (!choice) continue;
    const std::string name = std::string("choice ") + letter;
    if (comparison(pair, q)) {
      if (c < 4 && *choice != comparison_choices[static_cast<std::size_t>(c)]) {
        file.add(n, name + " of a quantitative comparison must be " +
                        in_quotes(comparison_choices[static_cast<std::size_t>(c)]));
      } else if (c == 4 && !choice->empty()) {
        file.add(n, "choice E of a quantitative comparison must be empty");
      }
      continue;
    }
    if (!starts_with(*choice, marker(letter) + " "))
      file.add(n, name + " must begin " + in_quotes(marker(letter) + " "));
    check_shown(file, n, *choice, name, choice_limit);
  }

  if (const std::string* hint = line(7)) {
    check_not_empty(file, base + 7, *hint, "hint");
    check_shown(file, base + 7, *hint, "hint", panel_limit);
    if (hint->find(marker(key)) != std::string::npos) {
      file.add(base + 7, "hint gives the answer away: it contains " + in_quotes(marker(key)));
    }
  }

  if (verbal(pair, q)) {
    for (int c = 0; c < 5; ++c) {
      const char letter = static_cast<char>('A' + c);
      const int n = base + 8 + c;
      const std::string* explanation = line(8 + c);
      if (!explanation) continue;
      const std::string name = std::string("explanation of ") + letter;
      if (letter == key) {
        const std::string head = marker(letter) + " Correct:";
        if (!starts_with(*explanation, head)) {
          file.add(n, name + ", the key letter, must begin " + in_quotes(head));
        } else if (explanation->size() == head.size()) {
          file.add(n, name + " says nothing after " + in_quotes("Correct:"));
        }
      } else {
        if (!starts_with(*explanation, marker(letter) + " ")) {
          file.add(n, name + " must begin " + in_quotes(marker(letter) + " "));
        }
        if (explanation->find("Correct:") != std::string::npos) {
          file.add(n, name + " says \"Correct:\", but the key letter is " + std::string(1, key));
        }
      }
      check_shown(file, n, *explanation, name, panel_limit);
    }
  } else {
    if (const std::string* first = line(8)) {
      check_not_empty(file, base + 8, *first, "solution part 1");
      check_shown(file, base + 8, *first, "solution part 1", solution_first_limit);
    }
    if (const std::string* second = line(9)) {
      check_not_empty(file, base + 9, *second, "solution part 2");
      check_shown(file, base + 9, *second, "solution part 2", panel_limit);
    }
    for (int k = 10; k <= 12; ++k) {
      const std::string* unused = line(k);
      if (unused && !unused->empty()) {
        file.add(base + k, "line " + std::to_string(k) + " of a math question must be empty");
      }
    }
  }
}

std::vector<Fault> check_question_file(const std::filesystem::path& folder, const Pair& pair, int group) {
  File file(folder, "SAT" + std::string(pair.code) + std::to_string(group));
  if (file.readable()) {
    file.expect_count(lines_per_group);
    file.check_uniform_ends();
    file.check_characters();
    for (int s = 1; s <= questions_per_group; ++s) {
      check_question(file, pair, group * questions_per_group + s, (s - 1) * lines_per_question);
    }
  }
  return file.take_faults();
}

// The pages the directions key opens at (facts/test_two.h, PageTie): the
// tied page holds a line that begins with its heading, and no page before
// it does, so that it is the page where the passage or the facts begin.
void check_page_ties(File& file, const Pair& pair, int number, int pages) {
  for (const test_two::PageTie& tie : pair.page_ties) {
    const Block* block = pair.block_of(tie.first);
    if (!block || block->directions != number) continue;
    const std::string where =
        "where F1 opens for questions " + std::to_string(tie.first) + "-" + std::to_string(tie.last);
    if (tie.page > pages) {
      file.add(0, "has no page " + std::to_string(tie.page) + ", " + where);
      continue;
    }
    // The first line, from 2, of page p (from 1) that begins with the heading; 0 for none.
    const auto heading_on = [&](int p) {
      for (int n = 2 + lines_per_page * (p - 1); n < 2 + lines_per_page * p; ++n)
        if (file.text(n)->starts_with(tie.heading)) return n;
      return 0;
    };
    int earlier = 0;
    for (int p = 1; p < tie.page && earlier == 0; ++p) earlier = heading_on(p);
    if (earlier != 0) {
      file.add(earlier, "a line begins with " + in_quotes(tie.heading) + " before page " + std::to_string(tie.page) +
                            ", " + where);
    } else if (heading_on(tie.page) == 0) {
      file.add(2 + lines_per_page * (tie.page - 1), "page " + std::to_string(tie.page) + ", " + where +
                                                        ", has no line that begins with " + in_quotes(tie.heading));
    }
  }
}

std::vector<Fault> check_directions_file(const std::filesystem::path& folder, const Pair& pair, int number) {
  File file(folder, "MESS" + std::string(pair.code) + std::to_string(number));
  if (!file.readable()) return file.take_faults();
  file.check_uniform_ends();
  file.check_characters();
  if (file.count() == 0) {
    file.add(0, "is empty, expected the page count on line 1");
    return file.take_faults();
  }

  const std::string& count_line = *file.text(1);
  const bool whole = !count_line.empty() &&
                     std::all_of(count_line.begin(), count_line.end(), [](char c) { return c >= '0' && c <= '9'; });
  int whole_pages = 0;  // the pages of a file whose count and length agree
  if (!whole) {
    file.add(1, "page count " + in_quotes(count_line) + " is not a whole number");
  } else {
    // More digits than any page count can have is out of range in any case.
    const int pages = count_line.size() > 3 ? 1000 : std::stoi(count_line);
    if (pages < 1 || pages > pair.directions_pages) {
      file.add(1, "page count " + count_line + " is outside 1 to " + std::to_string(pair.directions_pages));
    } else {
      file.expect_count(1 + lines_per_page * pages,
                        " for " + std::to_string(pages) + (pages == 1 ? " page" : " pages"));
      if (file.count() == 1 + lines_per_page * pages) whole_pages = pages;
    }
  }
  if (whole_pages > 0) check_page_ties(file, pair, number, whole_pages);

  for (int n = 2; n <= file.count(); ++n) {
    const std::string& line = *file.text(n);
    check_length(file, n, line, "line", directions_line_limit);
    check_rows(file, n, line, "line", directions_line_limit);
    // The module highlights a shown line that begins with the marker of
    // the student's answer or of a tried letter, A to E or P.
    if (line.size() >= 3 && line[0] == '(' && line[2] == ')' &&
        ((line[1] >= 'A' && line[1] <= 'E') || line[1] == 'P')) {
      file.add(n, "line begins with the letter marker " + in_quotes(line.substr(0, 3)) +
                      ", which the module would highlight");
    }
  }
  return file.take_faults();
}

std::vector<Fault> check_answer_file(const std::filesystem::path& folder, const Pair& pair) {
  File file(folder, "T" + std::string(pair.code));
  if (file.readable()) {
    file.expect_count(pair.question_count());
    file.check_crlf_ends();
    file.check_characters();
    for (int n = 1; n <= file.count(); ++n) {
      if (*file.text(n) != "-") file.add(n, "answer is " + in_quotes(*file.text(n)) + ", expected \"-\"");
    }
  }
  return file.take_faults();
}

void append(std::vector<Fault>& all, std::vector<Fault> more) {
  all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<Fault> check_folder(const std::filesystem::path& folder) {
  std::vector<Fault> faults;
  for (const Pair& pair : pairs) {
    for (int group = 0; group < pair.groups(); ++group) append(faults, check_question_file(folder, pair, group));
    for (const Block& b : pair.blocks) append(faults, check_directions_file(folder, pair, b.directions));
    append(faults, check_answer_file(folder, pair));
  }
  return faults;
}

}  // namespace trevanic::content
