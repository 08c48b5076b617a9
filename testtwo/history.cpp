#include "testtwo/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

#include "facts/test_two.h"
#include "runtime/files.h"
#include "runtime/handover.h"
#include "runtime/write_all.h"
#include "testtwo/pairs.h"
#include "testtwo/scoring.h"
#include "testtwo/subject.h"

namespace testtwo::history {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Reads and writes go through blocks of this size, never the whole file.
constexpr std::size_t kBlock = 64 * 1024;
static_assert(kBlock > kMaxLineBytes);

// Never through a link, never waiting on a pipe or a device that would
// block, never becoming the process's terminal.
constexpr int kOpenRule = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int kForWriting = O_RDWR | O_APPEND | O_CREAT | kOpenRule;
constexpr int kForReading = O_RDONLY | kOpenRule;

const test_two::Pair* pair_of(std::string_view code) {
  for (const test_two::Pair& p : test_two::kPairs)
    if (p.code == code) return &p;
  return nullptr;
}

const test_two::Pair& other_of(const test_two::Pair& p) { return &p == &test_two::k6A ? test_two::k6B : test_two::k6A; }

// A record the programs write: not answered, passed, or a letter.
bool known_record(const std::string& r) {
  return r.size() == 1 && (r[0] == '-' || r[0] == 'P' || (r[0] >= 'A' && r[0] <= 'E'));
}

bool records_of(const std::vector<std::string>& r, const test_two::Pair& p) {
  return r.size() == static_cast<std::size_t>(p.question_count()) && std::all_of(r.begin(), r.end(), known_record);
}

// "2026-12-24 09:35:12", as strftime wrote it.
bool time_stamp(const std::string& t) {
  if (t.size() != 19) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
    if (want == '0' ? t[i] < '0' || t[i] > '9' : t[i] != want) return false;
  }
  const auto num = [&t](std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
  return num(5) >= 1 && num(5) <= 12 && num(8) >= 1 && num(8) <= 31 && num(11) <= 23 && num(14) <= 59 && num(17) <= 60;
}

// An integer within lo..hi (lo >= 0), read without converting first: a
// float, a string or a number out of range is nullopt, never cast.
std::optional<int> int_in(const nlohmann::json& v, int lo, int hi) {
  if (v.is_number_unsigned()) {
    const std::uint64_t u = v.get<std::uint64_t>();
    if (u < static_cast<std::uint64_t>(lo) || u > static_cast<std::uint64_t>(hi)) return std::nullopt;
    return static_cast<int>(u);
  }
  if (v.is_number_integer()) {
    const std::int64_t i = v.get<std::int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return static_cast<int>(i);
  }
  return std::nullopt;
}

// The records of an answer file, read as the programs read them; an empty
// file reads as not answered. nullopt when it cannot be read, is short or
// holds a record the programs never write.
std::optional<std::vector<std::string>> records(const fs::path& folder, const test_two::Pair& p) {
  try {
    rt::FileTable files(folder);
    files.open(1, answer_file_name(p.code), rt::FileMode::kInput);
    std::vector<std::string> out = read_answer_records(files, 1, p.question_count());
    if (out.empty()) out.assign(static_cast<std::size_t>(p.question_count()), "-");
    files.close(1);
    if (!records_of(out, p)) return std::nullopt;
    return out;
  } catch (const rt::FileFailure&) {
    return std::nullopt;
  }
}

// A subject's answers in analysis order out of both pairs' records.
std::vector<std::string> subject_answers(const testtwo::Subject& s, const Attempt& a) {
  std::vector<std::string> out;
  for (const testtwo::Section& sec : s.sections) {
    const std::vector<std::string>& r = sec.pair_code == a.pair ? a.answers : a.other_answers;
    for (int n = 0; n < sec.count; ++n) {
      const auto at = static_cast<std::size_t>(sec.skip + n);
      out.push_back(at < r.size() ? r[at] : "-");
    }
  }
  return out;
}

void score(Attempt& a) {
  const test_two::Pair& p = *pair_of(a.pair);
  for (std::size_t i = 0; i < 2; ++i) a.sections[i] = {p.sections[i].number, 0, 0, 0};
  for (int q = 1; q <= p.question_count(); ++q) {
    SectionCount& c = a.sections[static_cast<std::size_t>(p.section_index(q))];
    const char key[] = {p.key_letter(q), '\0'};
    switch (testtwo::classify(a.answers[static_cast<std::size_t>(q - 1)], key)) {
      case testtwo::Mark::kRight:
        ++c.right;
        break;
      case testtwo::Mark::kWrong:
        ++c.wrong;
        break;
      case testtwo::Mark::kSkipped:
        ++c.omitted;
        break;
    }
  }
  a.scaled = {testtwo::score_answers(testtwo::verbal(), subject_answers(testtwo::verbal(), a)).scaled,
              testtwo::score_answers(testtwo::math(), subject_answers(testtwo::math(), a)).scaled};
}

// What a file of this kind is to the history.
Kept kind_of(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return {State::kLink};
  if (S_ISDIR(st.st_mode)) return {State::kFolder};
  if (S_ISFIFO(st.st_mode)) return {State::kPipe};
  if (!S_ISREG(st.st_mode)) return {State::kNotAFile};
  if (st.st_nlink > 1) return {State::kHardLink};
  return {};
}

// Opens HISTORY by the rule: fd >= 0 and its size when it is a regular
// file of its own; otherwise what it is (fd < 0). A missing file opened
// for reading is kKept with fd < 0.
Kept open_file(const fs::path& path, int flags, int& fd, off_t& size) {
  size = 0;
  fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && !(flags & O_CREAT)) return {};
    // The open says little of why (ELOOP, EISDIR, ENXIO): the file's kind
    // does.
    struct stat st {};
    if ((err == ELOOP || err == EISDIR || err == ENXIO) && ::lstat(path.c_str(), &st) == 0 && !kind_of(st).ok())
      return kind_of(st);
    return {State::kFailed, err};
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    fd = -1;
    return {State::kFailed, err};
  }
  const Kept kind = kind_of(st);
  if (!kind.ok()) {
    ::close(fd);
    fd = -1;
    return kind;
  }
  size = st.st_size;
  return {};
}

// pread until n bytes came; false with errno on a failure or a file that
// ended early.
bool read_at(int fd, char* to, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, to, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;
      return false;
    }
    to += got;
    n -= static_cast<std::size_t>(got);
    at += got;
  }
  return true;
}

// The lines of the file's first size bytes from the last to the first,
// each handed to each until it returns false; a line longer than
// kMaxLineBytes is skipped without being held. False with errno when a
// read fails.
bool lines_from_the_end(int fd, off_t size, const std::function<bool(std::string_view)>& each) {
  std::vector<char> block(kBlock);
  std::string tail;  // the end of a line whose start lies in an earlier block
  bool overlong = false;
  for (off_t pos = size; pos > 0;) {
    const auto n = static_cast<std::size_t>(std::min<off_t>(pos, static_cast<off_t>(kBlock)));
    pos -= static_cast<off_t>(n);
    if (!read_at(fd, block.data(), n, pos)) return false;
    const char* const start = block.data();
    std::size_t end = n;
    while (const void* found = end > 0 ? ::memrchr(start, '\n', end) : nullptr) {
      const auto i = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      const std::string_view piece(start + i + 1, end - (i + 1));
      if (!overlong && piece.size() + tail.size() <= kMaxLineBytes) {
        // A line within the block is looked at where it lies.
        if (tail.empty()) {
          if (!piece.empty() && !each(piece)) return true;
        } else {
          tail.insert(0, piece);
          if (!each(tail)) return true;
        }
      }
      tail.clear();
      overlong = false;
      end = i;
    }
    if (!overlong && end + tail.size() <= kMaxLineBytes) {
      tail.insert(0, start, end);
    } else {
      overlong = true;
      tail.clear();
    }
  }
  if (!overlong && !tail.empty()) each(tail);
  return true;
}

// The value of the line's "pair" key when it can be seen without parsing
// the line: the programs write it as "pair": "6A".
std::optional<std::string_view> pair_at_a_glance(std::string_view line) {
  std::size_t at = line.find("\"pair\"");
  if (at == std::string_view::npos) return std::nullopt;
  at += 6;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] != ':') return std::nullopt;
  ++at;
  while (at < line.size() && line[at] == ' ') ++at;
  if (at >= line.size() || line[at] != '"') return std::nullopt;
  const std::size_t close = line.find('"', at + 1);
  if (close == std::string_view::npos || close - at > 8) return std::nullopt;
  return line.substr(at + 1, close - at - 1);
}

// Ends a last line cut short by a crash, then writes the line: one write,
// flushed and synced.
Kept append_text(int fd, off_t size, const std::string& line) {
  std::string text = line + "\n";
  char last = '\n';
  if (size > 0 && read_at(fd, &last, 1, size - 1) && last != '\n') text.insert(0, "\n");
  if (!rt::write_all(fd, text) || ::fsync(fd) != 0) return {State::kFailed, errno};
  return {};
}

Kept append_to(int fd, off_t size, const Attempt& a) { return append_text(fd, size, line_of(a)); }

Kept close_with(int fd, Kept k) {
  const bool closed = ::close(fd) == 0;
  if (k.ok() && !closed) return {State::kFailed, errno};
  return k;
}

// One line appended to the folder's history, opened as every write of it is.
Kept append_line(const fs::path& folder, const std::string& line) {
  int fd = -1;
  off_t size = 0;
  const Kept opened = open_file(folder / kFileName, kForWriting, fd, size);
  if (fd < 0) return opened;
  return close_with(fd, append_text(fd, size, line));
}

// A short reason for an errno, to fit a screen row.
std::string reason(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "the disk is full";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "a read-only disk";
    case EIO:
      return "a disk error";
    case EMFILE:
    case ENFILE:
      return "too many open files";
    default:
      return "error " + std::to_string(err);
  }
}

}  // namespace

std::string what_is_wrong(const Kept& k) {
  const std::string name(kFileName);
  switch (k.state) {
    case State::kKept:
      return "";
    case State::kLink:
      return name + " is a link";
    case State::kHardLink:
      return name + " is a hard link to another file";
    case State::kFolder:
      return name + " is a folder, not a file";
    case State::kPipe:
      return name + " is a named pipe, not a file";
    case State::kNotAFile:
      return name + " is not a regular file";
    case State::kFailed:
      return name + " cannot be written (" + reason(k.err) + ")";
  }
  return "";
}

std::string line_of(const Attempt& a) {
  json sections = json::array();
  for (const SectionCount& s : a.sections)
    sections.push_back({{"section", s.section}, {"right", s.right}, {"wrong", s.wrong}, {"omitted", s.omitted}});
  const json j = {
      {"time", a.time},        {"pair", a.pair},      {"answers", a.answers},       {"sections", sections},
      {"verbal", a.scaled[0]}, {"math", a.scaled[1]}, {"other_pair", a.other_pair}, {"other_answers", a.other_answers}};
  json line = j;
  if (a.time_factor != 1.0) line["time_factor"] = a.time_factor;
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<Attempt> parse(std::string_view line) {
  if (line.size() > kMaxLineBytes) return std::nullopt;
  try {
    // Read into the plain (unordered) form: quicker, and the order of the
    // keys does not matter here.
    const nlohmann::json j = nlohmann::json::parse(line);
    Attempt a;
    a.time = j.at("time").get<std::string>();
    a.pair = j.at("pair").get<std::string>();
    a.answers = j.at("answers").get<std::vector<std::string>>();
    a.other_pair = j.at("other_pair").get<std::string>();
    a.other_answers = j.at("other_answers").get<std::vector<std::string>>();
    if (j.contains("time_factor")) {
      a.time_factor = j.at("time_factor").get<double>();
      // Only the factors there are: anything else is a line edited by hand.
      if (rt::handover::time_factor_of(rt::handover::time_factor_text(a.time_factor)) != a.time_factor)
        return std::nullopt;
    }
    const test_two::Pair* p = pair_of(a.pair);
    if (!p || a.other_pair != other_of(*p).code || !time_stamp(a.time) || !records_of(a.answers, *p) ||
        !records_of(a.other_answers, other_of(*p)))
      return std::nullopt;
    const nlohmann::json& sections = j.at("sections");
    if (!sections.is_array() || sections.size() != 2) return std::nullopt;
    for (std::size_t i = 0; i < 2; ++i) {
      const nlohmann::json& s = sections.at(i);
      const int count = p->sections[i].questions;
      const std::optional<int> number = int_in(s.at("section"), 0, 99), right = int_in(s.at("right"), 0, count),
                               wrong = int_in(s.at("wrong"), 0, count), omitted = int_in(s.at("omitted"), 0, count);
      if (!number || *number != p->sections[i].number || !right || !wrong || !omitted ||
          *right + *wrong + *omitted != count)
        return std::nullopt;
      a.sections[i] = {*number, *right, *wrong, *omitted};
    }
    const std::optional<int> verbal = int_in(j.at("verbal"), 200, 800), math = int_in(j.at("math"), 200, 800);
    if (!verbal || !math) return std::nullopt;
    a.scaled = {*verbal, *math};
    return a;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

ReadResult for_each(const fs::path& folder, const std::function<bool(Attempt&&)>& each) {
  return for_each_entry(folder, each, nullptr);
}

ReadResult for_each_entry(const fs::path& folder, const std::function<bool(Attempt&&)>& each,
                          const std::function<bool(Practice&&)>& each_practice) {
  ReadResult result;
  int fd = -1;
  off_t size = 0;
  result.file = open_file(folder / kFileName, kForReading, fd, size);
  if (fd < 0) return result;
  std::vector<char> block(kBlock);
  std::string line;
  bool overlong = false;
  // False when each asked to stop.
  const auto finish = [&]() {
    bool go_on = true;
    if (overlong) {
      ++result.skipped;
    } else if (line.starts_with(kPracticeWord)) {
      // A practice run: only a reader of both kinds counts a damaged one.
      if (each_practice) {
        if (std::optional<Practice> p = parse_practice(line)) {
          go_on = each_practice(std::move(*p));
        } else {
          ++result.skipped;
        }
      }
    } else if (!line.empty()) {
      if (std::optional<Attempt> a = parse(line)) {
        go_on = each(std::move(*a));
      } else {
        ++result.skipped;
      }
    }
    line.clear();
    overlong = false;
    return go_on;
  };
  for (bool go_on = true; go_on;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.file = {State::kFailed, errno};
      break;
    }
    if (n == 0) {
      finish();  // a last line without its line end
      break;
    }
    const char* at = block.data();
    const char* const end = block.data() + n;
    while (at < end && go_on) {
      const char* nl = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      const char* stop = nl ? nl : end;
      if (!overlong && line.size() + static_cast<std::size_t>(stop - at) <= kMaxLineBytes) {
        line.append(at, stop);
      } else if (!overlong) {
        overlong = true;
        std::string().swap(line);
      }
      if (!nl) break;
      go_on = finish();
      at = nl + 1;
    }
  }
  ::close(fd);
  return result;
}

std::vector<Attempt> read(const fs::path& folder) {
  std::vector<Attempt> out;
  for_each(folder, [&out](Attempt&& a) {
    out.push_back(std::move(a));
    return true;
  });
  return out;
}

Kept append(const fs::path& folder, const Attempt& a) { return append_line(folder, line_of(a)); }

std::optional<Attempt> current(const fs::path& folder, std::string_view pair_code, std::vector<std::string> answers,
                               std::time_t when, double time_factor) {
  const test_two::Pair* p = pair_of(pair_code);
  if (!p || answers.size() != static_cast<std::size_t>(p->question_count())) return std::nullopt;
  const test_two::Pair& other = other_of(*p);
  Attempt a;
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  a.time = stamp;
  a.pair = std::string(p->code);
  a.answers = std::move(answers);
  a.time_factor = time_factor;
  a.other_pair = std::string(other.code);
  // The other pair may have no usable file yet: its questions count as not
  // answered, as the test module would write them.
  a.other_answers =
      records(folder, other).value_or(std::vector<std::string>(static_cast<std::size_t>(other.question_count()), "-"));
  score(a);
  return a;
}

Kept keep(const fs::path& folder, std::string_view pair_code, std::span<const std::string> loaded, double time_factor) {
  std::vector<std::string> answers;
  for (std::size_t q = 1; q < loaded.size(); ++q) answers.push_back(loaded[q].empty() ? "-" : loaded[q]);
  if (std::all_of(answers.begin(), answers.end(), [](const std::string& r) { return r == "-"; })) return {};
  const std::optional<Attempt> now = current(folder, pair_code, std::move(answers), std::time(nullptr), time_factor);
  if (!now) return {};
  // One open for the look and the append, so that what was looked at is
  // what is written to.
  int fd = -1;
  off_t size = 0;
  const Kept opened = open_file(folder / kFileName, kForWriting, fd, size);
  if (fd < 0) return opened;
  // Only the pair's latest attempt matters, so the file is read from its
  // end, and lines of the other pair are passed over without parsing. A
  // read that fails leaves the question open: the append goes ahead (a
  // line twice loses nothing).
  bool held = false;
  lines_from_the_end(fd, size, [&](std::string_view line) {
    if (const std::optional<std::string_view> code = pair_at_a_glance(line); code && *code != now->pair) return true;
    const std::optional<Attempt> a = parse(line);
    if (!a || a->pair != now->pair) return true;
    held = a->answers == now->answers;
    return false;
  });
  if (held) return close_with(fd, {});
  return close_with(fd, append_to(fd, size, *now));
}

int Practice::first_tries() const {
  return static_cast<int>(std::count(ended.begin(), ended.end(), practice::Ended::kFirstTry));
}

namespace {

constexpr practice::Ended kEndings[] = {practice::Ended::kFirstTry, practice::Ended::kAfterHint,
                                        practice::Ended::kShown, practice::Ended::kOpen};

std::optional<test_two::Subject> subject_named(std::string_view name) {
  if (name == "verbal") return test_two::Subject::kVerbal;
  if (name == "math") return test_two::Subject::kMath;
  return std::nullopt;
}

std::string stamp_of(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return stamp;
}

std::vector<practice::Item> sorted(std::vector<practice::Item> items) {
  std::sort(items.begin(), items.end());
  return items;
}

}  // namespace

std::string practice_line_of(const Practice& p) {
  json questions = json::array();
  for (std::size_t i = 0; i < p.items.size(); ++i)
    questions.push_back(
        json::array({p.items[i].pair, p.items[i].number,
                     std::string(practice::word_of(i < p.ended.size() ? p.ended[i] : practice::Ended::kOpen))}));
  const json j = {{"time", p.time}, {"subject", p.subject}, {"questions", questions}};
  return std::string(kPracticeWord) + j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<Practice> parse_practice(std::string_view line) {
  if (line.size() > kMaxLineBytes || !line.starts_with(kPracticeWord)) return std::nullopt;
  try {
    const nlohmann::json j = nlohmann::json::parse(line.substr(kPracticeWord.size()));
    Practice p;
    p.time = j.at("time").get<std::string>();
    p.subject = j.at("subject").get<std::string>();
    const std::optional<test_two::Subject> subject = subject_named(p.subject);
    if (!subject || !time_stamp(p.time)) return std::nullopt;
    const nlohmann::json& questions = j.at("questions");
    // At most every question of the subject, each once.
    if (!questions.is_array() || questions.empty() ||
        questions.size() > static_cast<std::size_t>(test_two::kVerbal.questions + test_two::kMath.questions))
      return std::nullopt;
    for (const nlohmann::json& q : questions) {
      if (!q.is_array() || q.size() != 3) return std::nullopt;
      const test_two::Pair* pair = pair_of(q.at(0).get<std::string>());
      if (!pair) return std::nullopt;
      const std::optional<int> number = int_in(q.at(1), 1, pair->question_count());
      if (!number || pair->subject(*number) != *subject) return std::nullopt;
      const std::string word = q.at(2).get<std::string>();
      const auto* e = std::find_if(std::begin(kEndings), std::end(kEndings),
                                   [&](practice::Ended x) { return practice::word_of(x) == word; });
      if (e == std::end(kEndings)) return std::nullopt;
      p.items.push_back({std::string(pair->code), *number});
      p.ended.push_back(*e);
    }
    const std::vector<practice::Item> order = sorted(p.items);
    if (std::adjacent_find(order.begin(), order.end()) != order.end()) return std::nullopt;
    return p;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

Practice practice_now(std::string_view subject, const practice::Summary& summary, std::time_t when) {
  Practice p;
  p.time = stamp_of(when);
  p.subject = std::string(subject);
  p.items = summary.items;
  p.ended = summary.ended;
  p.ended.resize(p.items.size(), practice::Ended::kOpen);
  return p;
}

Kept append_practice(const fs::path& folder, const Practice& p) { return append_line(folder, practice_line_of(p)); }

std::optional<Practice> latest_practice(const fs::path& folder, std::span<const practice::Item> items) {
  const std::vector<practice::Item> wanted = sorted({items.begin(), items.end()});
  int fd = -1;
  off_t size = 0;
  open_file(folder / kFileName, kForReading, fd, size);
  if (fd < 0) return std::nullopt;
  std::optional<Practice> found;
  lines_from_the_end(fd, size, [&](std::string_view line) {
    if (!line.starts_with(kPracticeWord)) return true;
    std::optional<Practice> p = parse_practice(line);
    if (!p || sorted(p->items) != wanted) return true;
    found = std::move(p);
    return false;
  });
  ::close(fd);
  return found;
}

Kept look(const fs::path& folder) {
  const fs::path path = folder / kFileName;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Kept{} : Kept{State::kFailed, errno};
  if (const Kept kind = kind_of(st); !kind.ok()) return kind;
  if (::access(path.c_str(), W_OK) != 0) return {State::kFailed, errno};
  return {};
}

}  // namespace testtwo::history
