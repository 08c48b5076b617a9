// A folder of small answer, question text and directions files made for one
// test, and the headless run of the test module over it.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exam/module.h"
#include "facts/test_two.h"
#include "runtime/headless.h"
#include "runtime/runtime.h"
#include "support/testutil.h"
#include "testtwo/pairs.h"

namespace examtest {

inline const std::string kEnter = "\r";
inline const std::string kEsc = "\x1b";

// The text lines of question n in the made files: every line names its
// question, so a screen shows which text was loaded.
inline std::string made_line(const testtwo::PairData& pair, int n, int k) {
  const std::string num = std::to_string(n);
  if (k == 1) return "Lead of question " + num;
  if (k >= 2 && k <= 6) return "(" + std::string(1, char('A' + k - 2)) + ") choice of " + num;
  if (k == 7) return "Hint for " + num;
  if (n <= pair.first_section_last) return "(" + std::string(1, char('A' + k - 8)) + ") why, for " + num;
  if (k == 8) return "First part of the solution of " + num;
  if (k == 9) return "Second part of the solution of " + num;
  return "unused " + num;
}

class ExamRun {
 public:
  // answers: the content of the answer file; by default the fresh file of
  // one "-" line per question.
  explicit ExamRun(const testtwo::PairData& pair, std::optional<std::string> answers = std::nullopt) : pair_(pair) {
    testutil::write_file(answer_path(), answers ? *answers : testutil::lines(pair.question_count, "-"));
    for (int g = 0; g < pair.question_count / test_two::kGroupSize; ++g) write_group(g);
    // No directions pages unless a test gives some.
    for (const testtwo::Block& b : pair.blocks) set_directions(b.directions, "0\r\n");
  }

  const testtwo::PairData& pair() const { return pair_; }
  std::string code() const { return std::string(pair_.code); }
  std::filesystem::path answer_path() const { return dir_ / ("T" + code()); }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  rt::Headless& h() { return h_; }

  // Replaces text line k of question n (and rewrites its group's file).
  void set_line(int n, int k, std::string text) {
    overrides_[{n, k}] = std::move(text);
    write_group((n - 1) / test_two::kGroupSize);
  }
  std::string line(int n, int k) const {
    auto it = overrides_.find({n, k});
    return it != overrides_.end() ? it->second : made_line(pair_, n, k);
  }
  void write_group(int g) {
    std::string content;
    for (int n = test_two::kGroupSize * g + 1; n <= test_two::kGroupSize * (g + 1); ++n)
      for (int k = 1; k <= 12; ++k) content += line(n, k) + "\r\n";
    testutil::write_file(group_path(g), content);
  }
  std::filesystem::path group_path(int g) const { return dir_ / ("SAT" + code() + std::to_string(g)); }
  void set_directions(int number, const std::string& content) {
    testutil::write_file(dir_ / ("MESS" + code() + std::to_string(number)), content);
  }

  rt::Outcome run() {
    const testtwo::PairData& pair = pair_;
    return h_.run([&pair](rt::System& s) { exam::run_module(s, pair); }, "EXAM" + code());
  }

  // The answer file's records.
  std::vector<std::string> answers() const {
    std::string all = testutil::read_file(answer_path());
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find("\r\n", at);
      if (end == std::string::npos) {
        out.push_back(all.substr(at));
        break;
      }
      out.push_back(all.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }

  // Keys that reach question 1 of the first section from a fresh answer
  // file (the short menu), in Testing Mode or in Learning Mode.
  ExamRun& testing() {
    h_.keys("aa");
    return *this;
  }
  ExamRun& learning() {
    h_.keys("ab");
    return *this;
  }

 private:
  const testtwo::PairData& pair_;
  testutil::TempDir dir_;
  rt::Headless h_{dir_.path()};
  std::map<std::pair<int, int>, std::string> overrides_;
};

// The files opened in a folder, in order, as the kernel reports them; the
// temporary files of an atomic save are left out.
class OpenLog {
 public:
  explicit OpenLog(const std::filesystem::path& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Closes are watched too, only so that two opens of one file in a row
    // are not merged into one event.
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_CLOSE);
  }
  ~OpenLog() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;
  bool ok() const { return fd_ >= 0; }

  std::vector<std::string> opened() {
    alignas(inotify_event) char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        if ((ev->mask & IN_OPEN) && ev->len > 0 && ev->name[0] != '.') names_.emplace_back(ev->name);
        p += sizeof(inotify_event) + ev->len;
      }
    }
    return names_;
  }
  // How often name was opened.
  int count(const std::string& name) {
    int c = 0;
    for (const std::string& n : opened()) c += n == name;
    return c;
  }

 private:
  int fd_ = -1;
  std::vector<std::string> names_;
};

// Row r of a screen without its trailing blanks.
inline std::string trimmed(const rt::Screen& s, int r) {
  std::string row = s.row_text(r);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The first screen, at or after key index from, on which row r holds text
// at col; -1 when none.
inline int find_screen(const std::vector<rt::Screen>& screens, int r, int col, const std::string& text,
                       std::size_t from = 0) {
  for (std::size_t i = from; i < screens.size(); ++i)
    if (screens[i].text_at(r, col, static_cast<int>(text.size())) == text) return static_cast<int>(i);
  return -1;
}

}  // namespace examtest

namespace examtest {

// The keys of a typed question number (in-section): two digits, or one and
// Enter.
inline std::string typed(int n) { return n < 10 ? std::to_string(n) + "\r" : std::to_string(n); }

// From question 1 of the first section in Testing Mode (answered with
// `answer`), through the up arrow and Y, into the second section, and on to
// its question n (in-section). Answers question 1 of the second section too
// when n is not 1.
inline void to_second_section(rt::Headless& h, int n, const std::string& answer = "A") {
  h.key(answer).key(rt::key::kUpKey).key("y").key("\r");
  if (n > 1) {
    h.key(answer);
    for (char c : typed(n)) h.key(std::string(1, c));
  }
}

}  // namespace examtest

namespace examtest {

// An answer file of n records, "-" except those given.
inline std::string made_answers(int n, const std::map<int, std::string>& records) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    auto it = records.find(i);
    out += (it != records.end() ? it->second : "-") + "\r\n";
  }
  return out;
}

}  // namespace examtest
