#include "checks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exam/module.h"
#include "facts/test_two.h"
#include "menus/menus.h"
#include "runtime/headless.h"
#include "runtime/keydecoder.h"
#include "runtime/keys.h"
#include "runtime/numbers.h"
#include "runtime/runtime.h"
#include "support/testutil.h"
#include "testtwo/answer_file.h"
#include "testtwo/pairs.h"

namespace fuzzcheck {

namespace fs = std::filesystem;

namespace {

const std::string kEsc = "\x1b";
const std::string kEnter = "\r";

std::string describe(const rt::Outcome& out) {
  switch (out.kind) {
    case rt::Outcome::Kind::kStarted:
      return "a start of " + out.started;
    case rt::Outcome::Kind::kEnded:
      return "an end with status " + std::to_string(out.status);
    case rt::Outcome::Kind::kFatal:
      return "an untrapped " + out.error.describe();
    case rt::Outcome::Kind::kIdle:
      return "a wait for a key that never came";
  }
  return "?";
}

std::string printable(std::string_view s, std::size_t max = 60) {
  std::string out;
  for (unsigned char c : s.substr(0, max)) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (s.size() > max) out += "...";
  return out;
}

// A screen as plain text: control bytes as '.', the rule and bar lines as
// '-' and '=', other bytes above 126 as '#'.
std::string shown(const rt::Screen& s) {
  std::string out = s.dump();
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0xC4)
      c = '-';
    else if (b == 0xCD)
      c = '=';
    else if (b >= 0x7F)
      c = '#';
    else if (b < 0x20 && c != '\n')
      c = '.';
  }
  return out;
}

// One working folder per kind of run for the whole process: the files
// are rewritten for each input, which is much cheaper than a new folder.
class Folder {
 public:
  const fs::path& path() const { return dir_.path(); }
  void write(std::string_view name, std::string_view content) const { testutil::write_file(dir_ / name, content); }
  std::string read(std::string_view name) const { return testutil::read_file(dir_ / name); }
  // The clock files a timed run keeps beside the answer files.
  void remove_clock_files() const {
    std::error_code ec;
    for (std::string_view code : {"6A", "6B"}) fs::remove(dir_ / ("T" + std::string(code) + ".CLK"), ec);
  }
  // Files a save left behind (its temporary files start with a dot);
  // they are removed, so that one finding does not repeat for every input.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (!name.empty() && name[0] == '.') {
        found.push_back(name);
        std::error_code ec;
        fs::remove(entry.path(), ec);
      }
    }
    return found;
  }

 private:
  testutil::TempDir dir_;
};

std::string leftover_fault(const Folder& folder) {
  std::vector<std::string> left = folder.leftovers();
  return left.empty() ? std::string() : "a temporary file was left behind: " + left.front();
}

// Question text files whose lines name their question and letter.
std::string plain_group(int g) {
  std::string text;
  for (int n = 5 * g + 1; n <= 5 * g + 5; ++n)
    for (int k = 1; k <= 12; ++k) {
      if (k >= 2 && k <= 6)
        text += "(" + std::string(1, static_cast<char>('A' + k - 2)) + ") choice " + std::to_string(n);
      else
        text += "line " + std::to_string(k) + " of " + std::to_string(n);
      text += "\r\n";
    }
  return text;
}

void write_texts(const Folder& f, const testtwo::PairData& pair, const std::function<std::string(int)>& group,
                 std::string_view directions) {
  const std::string code(pair.code);
  for (int g = 0; g < pair.question_count / test_two::kGroupSize; ++g)
    f.write("SAT" + code + std::to_string(g), group(g));
  for (const testtwo::Block& b : pair.blocks) f.write("MESS" + code + std::to_string(b.directions), directions);
}

std::string fresh_answers(const testtwo::PairData& pair) { return testutil::lines(pair.question_count, "-"); }

// The lines of a file as CR LF ends them; a last line without its CR LF is
// reported as such.
struct Lines {
  std::vector<std::string> lines;
  bool last_ended = true;
};
Lines split_lines(std::string_view all) {
  Lines out;
  std::size_t at = 0;
  while (at < all.size()) {
    std::size_t end = all.find("\r\n", at);
    if (end == std::string_view::npos) {
      out.lines.emplace_back(all.substr(at));
      out.last_ended = false;
      break;
    }
    out.lines.emplace_back(all.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// What every reader of an answer file relies on in a file a module wrote.
std::string saved_file_fault(std::string_view content, int count, bool only_answer_records) {
  const Lines l = split_lines(content);
  if (!l.last_ended) return "the saved answer file does not end with CR LF";
  if (static_cast<int>(l.lines.size()) != count)
    return "the saved answer file has " + std::to_string(l.lines.size()) + " records, not " + std::to_string(count);
  for (std::size_t i = 0; i < l.lines.size(); ++i) {
    const std::string& r = l.lines[i];
    const std::string where = "record " + std::to_string(i + 1) + " of the saved file (\"" + printable(r) + "\")";
    if (r.empty()) return where + " is empty";
    if (r.find_first_of(",\r\n") != std::string::npos) return where + " holds a comma or a line end";
    if (r.front() == ' ' || r.back() == ' ') return where + " starts or ends with a blank";
    if (r.size() > rt::FileTable::kMaxLine) return where + " is longer than a read keeps";
    if (only_answer_records && !(r == "-" || r == "P" || (r.size() == 1 && r[0] >= 'A' && r[0] <= 'E')))
      return where + " is no answer record";
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------

std::string answer_file(std::string_view input) {
  const testtwo::PairData& pair = testtwo::pair_6a();
  static const Folder folder;
  static const bool texts_written = (write_texts(
                                         folder, pair, [](int g) { return plain_group(g); }, "0\r\n"),
                                     true);
  (void)texts_written;
  folder.write("T6A", input);
  folder.write("T6B", input);
  // Each input starts without the time a run before it kept.
  folder.remove_clock_files();
  // The records as the one reader takes them, one a line; nullopt when it
  // refuses the file.
  std::optional<std::vector<std::string>> lines_read;
  try {
    rt::FileTable files(folder.path());
    files.open(1, "T6A", rt::FileMode::kInput);
    lines_read = testtwo::read_answer_records(files, 1, pair.question_count);
    files.close(1);
  } catch (const rt::FileFailure&) {
  }
  // The error screens' look at the file agrees with the reader.
  if (testtwo::answer_file::inspect(folder.path() / "T6A", pair.question_count, false).damaged() ==
      lines_read.has_value())
    return std::string("the look at T6A ") + (lines_read ? "calls damaged" : "passes") + " a file the reader " +
           (lines_read ? "reads" : "refuses");

  // HUB6's scan. A file it can read shows the menu; one it cannot shows the
  // error screen, and the key after it ends the program.
  rt::Headless hub(folder.path());
  hub.key(kEsc).keys("  ").idle_limit(1);
  const rt::Outcome hub_out = hub.run(menus::hub6, "HUB6");
  if (hub_out.kind != rt::Outcome::Kind::kEnded) return "HUB6 ended with " + describe(hub_out);
  if (hub.screens_at_keys().empty()) return "HUB6 read no key";
  const rt::Screen& hub_screen = hub.screens_at_keys().front();
  const bool hub_read = hub_screen.text_at(2, 28, 11) == " Main Menu ";
  const bool hub_answers = hub_read && hub_screen.text_at(12, 28, 20) == "[C]   Score Analysis";
  if (hub_read != (hub_out.status == 0))
    return "HUB6 ended with status " + std::to_string(hub_out.status) + (hub_read ? " after its menu" : " without it");
  if (!hub_read && hub_screen.text_at(12, 12, 5) != "Error") return "HUB6 showed neither its menu nor the error screen";
  if (folder.read("T6A") != input || folder.read("T6B") != input) return "HUB6 changed an answer file";
  if (std::string fault = leftover_fault(folder); !fault.empty()) return "HUB6: " + fault;

  // EXAM6A: the module menu loads T6A; Take test, Testing Mode, B at
  // question 1, Esc, Y: the quit dialog saves.
  rt::Headless exam(folder.path());
  exam.keys("aab").key(kEsc).keys("y ").idle_limit(1);
  const rt::Outcome exam_out = exam.run([&](rt::System& s) { exam::run_module(s, pair); }, "EXAM6A");
  if (exam.screens_at_keys().empty()) return "EXAM6A read no key";
  const rt::Screen& menu = exam.screens_at_keys().front();
  const bool exam_read = menu.text_at(5, 25, 15) == "[A]   Take test";
  const bool erase_offered = menu.text_at(7, 25, 28) == "[B]   Erase existing answers";
  // HUB6 reads 80 records of T6A as Load does (and 65 of the same bytes in
  // T6B), so the two agree on what the file holds.
  if (exam_read != hub_read)
    return std::string("the module menu ") + (exam_read ? "loaded" : "could not load") + " a T6A that HUB6 " +
           (hub_read ? "read" : "could not read");
  if (exam_read && erase_offered != hub_answers)
    return std::string("the module menu ") + (erase_offered ? "offers" : "does not offer") + " Erase while HUB6 " +
           (hub_answers ? "offers" : "does not offer") + " the score analysis";
  if (std::string fault = leftover_fault(folder); !fault.empty()) return "EXAM6A: " + fault;
  if (!exam_read) {
    if (exam_out.kind != rt::Outcome::Kind::kEnded || exam_out.status != 1)
      return "EXAM6A over an unreadable T6A ended with " + describe(exam_out);
    if (menu.text_at(12, 22, 5) != "Error") return "EXAM6A showed neither its menu nor the error screen";
    if (folder.read("T6A") != input) return "a failed Load changed T6A";
    return {};
  }
  if (exam_out.kind != rt::Outcome::Kind::kStarted || exam_out.started != "HUB6")
    return "EXAM6A, quit after one answer, ended with " + describe(exam_out);
  const std::string saved = folder.read("T6A");
  if (std::string fault = saved_file_fault(saved, pair.question_count, false); !fault.empty()) return fault;
  if (split_lines(saved).lines.front() != "B") return "the answer B to question 1 was not saved";
  // Every other answer stays on its own line: nothing shifted.
  if (!lines_read) return "EXAM6A loaded a T6A the reader refuses";
  for (int q = 2; q <= pair.question_count; ++q) {
    const std::size_t at = static_cast<std::size_t>(q - 1);
    const std::string& was = at < lines_read->size() && !(*lines_read)[at].empty() ? (*lines_read)[at] : "-";
    if (split_lines(saved).lines[at] != was)
      return "the save moved the answer of question " + std::to_string(q) + " (\"" + printable(was) + "\")";
  }

  // Load and Save again, nothing answered: the file must not change.
  rt::Headless again(folder.path());
  again.key(kEsc).keys("y ").idle_limit(1);
  const rt::Outcome again_out = again.run([&](rt::System& s) { exam::run_module(s, pair); }, "EXAM6A");
  if (again_out.kind != rt::Outcome::Kind::kStarted)
    return "EXAM6A over its own saved file ended with " + describe(again_out);
  if (folder.read("T6A") != saved) return "loading and saving a saved answer file changed it";
  return leftover_fault(folder);
}

// ---------------------------------------------------------------------------

namespace {

std::string key_of(unsigned char b) {
  switch (b) {
    case '.':
      return kEnter;
    case '!':
      return kEsc;
    case '^':
      return rt::key::kUpKey;
    case '<':
      return rt::key::kLeftKey;
    case '>':
      return rt::key::kRightKey;
    default:
      break;
  }
  if (b != 0 && std::strchr("ABCDEPabcdepYNyn0123456789 ", b)) return std::string(1, static_cast<char>(b));
  static const std::string kOthers[] = {"A",
                                        "B",
                                        "C",
                                        "D",
                                        "E",
                                        "P",
                                        "b",
                                        "e",
                                        "Y",
                                        "N",
                                        "n",
                                        "1",
                                        "4",
                                        "0",
                                        kEnter,
                                        kEsc,
                                        rt::key::kUpKey,
                                        rt::key::kLeftKey,
                                        rt::key::kRightKey,
                                        " ",
                                        "x",
                                        rt::key::kDownKey};
  return kOthers[b % std::size(kOthers)];
}

// File text may only stand in columns 16 to 55 of rows 3 to 22 (beside the
// mark "x" of a choice struck out, at column 14 of the choice's first row);
// row 25 holds nothing but the legend of the question screen's keys (or of
// a directions page shown again, or the question of X), and row 23 is the
// rule line or blank.
std::string screen_fault(const rt::Screen& s) {
  for (int r = 3; r <= 22; ++r)
    for (int c = 1; c <= rt::kCols; ++c) {
      if (c == 16) c = 56;
      const bool strike_mark = c == 14 && r >= 8 && r <= 16 && r % 2 == 0 && s.cell(r, c).ch == 'x';
      if (s.cell(r, c).ch != ' ' && !strike_mark)
        return "row " + std::to_string(r) + ", column " + std::to_string(c) + " holds \"" +
               printable(std::string(1, static_cast<char>(s.cell(r, c).ch))) + "\" outside the text columns";
    }
  const std::string legend = s.row_text(25);
  const auto padded = [](std::string text) { return text.append(80 - text.size(), ' '); };
  static const std::string kLegends[] = {
      std::string(80, ' '),
      padded(" [F1] or [R] Directions  [M] Mark  [X] Strike out  [O] Overview"),
      padded(" [F1] or [R] Directions  [M] Mark  [O] Overview"),
      padded(" [F1] All keys"),
      padded(" [\x18] Previous page  [F1] All keys"),
      padded(" [\x18] Previous page"),
      padded(" Strike out or restore which choice? [A]-[E]"),
  };
  if (std::find(std::begin(kLegends), std::end(kLegends), legend) == std::end(kLegends))
    return "row 25 holds \"" + printable(legend, 80) + "\"";
  const std::string rule = s.row_text(23);
  if (rule != std::string(80, ' ') && rule != std::string(80, '\xC4'))
    return "row 23 holds \"" + printable(rule, 80) + "\"";
  return {};
}

// Answers the screens of the module: menus, pages and prompts the way the
// case wants, the keys of the case at the question screens, and in the end
// Esc and Y.
class Driver {
 public:
  Driver(const testtwo::PairData& pair, int options, std::vector<std::string> keys)
      : pair_(pair), learning_(options & 1), second_(options & 4), keys_(std::move(keys)) {}

  std::string operator()(const rt::Screen& s) {
    if (++responses_ > kMaxResponses) return {};
    const std::string row1 = s.row_text(1);
    const std::string row24 = s.row_text(24);
    auto shows = [&](std::string_view t) { return row24.find(t) != std::string::npos; };
    if (shows("Quit to main menu [Y/N]? ")) return finishing_ ? "Y" : next_key();
    if (shows("Hit any key to continue ... ...")) return " ";
    if (s.text_at(5, 25, 15) == "[A]   Take test") return "a";
    if (s.text_at(4, 16, 16) == "[A] Testing Mode") return learning_ ? "b" : "a";
    if (second_ && shows("Go to next section [Y/N]? ")) return "y";
    if (second_ &&
        row1.find("Section" + rt::number_print(static_cast<float>(pair_.first_section))) != std::string::npos) {
      // The way into the second section: pass the first question, end the
      // section with the up arrow, and go on.
      if (shows("Leave this section [Y/N]? ")) return "y";
      if (shows("] Last passed")) return rt::key::kUpKey;
      if (s.text_at(1, 21, 8) == "QUESTION") return "P";
    }
    if (finishing_) {
      // Enter ends a question number being typed; Esc opens the quit dialog
      // from every other wait.
      toggle_ = !toggle_;
      return toggle_ ? kEsc : kEnter;
    }
    return next_key();
  }

 private:
  static constexpr int kMaxResponses = 400;
  std::string next_key() {
    if (next_ < keys_.size()) return keys_[next_++];
    finishing_ = true;
    return kEsc;
  }

  const testtwo::PairData& pair_;
  bool learning_, second_;
  std::vector<std::string> keys_;
  std::size_t next_ = 0;
  bool finishing_ = false;
  bool toggle_ = false;
  int responses_ = 0;
};

}  // namespace

std::string text_case(int options, std::string_view keys, std::string_view directions, std::string_view texts) {
  std::string out(1, static_cast<char>('0' + (options & 7)));
  out += keys;
  out += '\n';
  out += directions;
  out += "~~~~";
  out += texts;
  return out;
}

std::string text_files(std::string_view input) {
  if (input.empty()) return {};
  const int options = static_cast<unsigned char>(input[0]);
  const testtwo::PairData& pair = (options & 2) ? testtwo::pair_6b() : testtwo::pair_6a();
  input.remove_prefix(1);
  std::vector<std::string> keys;
  const std::size_t keys_end = std::min(input.find('\n'), input.size());
  for (unsigned char b : input.substr(0, std::min<std::size_t>(keys_end, 64))) keys.push_back(key_of(b));
  input.remove_prefix(std::min(keys_end + 1, input.size()));
  std::string_view directions = input, texts = input;
  if (std::size_t cut = input.find("~~~~"); cut != std::string_view::npos) {
    directions = input.substr(0, cut);
    texts = input.substr(cut + 4);
  }

  static const Folder folder_6a, folder_6b;
  const Folder& folder = (options & 2) ? folder_6b : folder_6a;
  folder.write("T" + std::string(pair.code), fresh_answers(pair));
  folder.remove_clock_files();
  write_texts(
      folder, pair, [&](int) { return std::string(texts); }, directions);

  rt::Headless h(folder.path());
  h.respond(Driver(pair, options, std::move(keys))).idle_limit(2);
  const rt::Outcome out = h.run([&](rt::System& s) { exam::run_module(s, pair); }, "EXAM" + std::string(pair.code));

  const bool left = out.kind == rt::Outcome::Kind::kStarted && out.started == "HUB6";
  const bool error_end = out.kind == rt::Outcome::Kind::kEnded && out.status == 1;
  if (!left && !error_end && out.kind != rt::Outcome::Kind::kIdle) return "the module ended with " + describe(out);
  const auto& screens = h.screens_at_keys();
  if (std::getenv("TREVANIC_FUZZ_TRACE")) {
    // To see what a finding did: every screen as it stood at each key.
    for (std::size_t i = 0; i < screens.size(); ++i)
      std::fprintf(stderr, "-- key %zu\n%s", i + 1, shown(screens[i]).c_str());
    std::fprintf(stderr, "-- end: %s\n%s", describe(out).c_str(), shown(h.screen()).c_str());
  }
  for (std::size_t i = 0; i < screens.size(); ++i)
    if (std::string fault = screen_fault(screens[i]); !fault.empty())
      return "screen at key " + std::to_string(i + 1) + ": " + fault + "\n" + shown(screens[i]);
  if (std::string fault = screen_fault(h.screen()); !fault.empty())
    return "last screen: " + fault + "\n" + shown(h.screen());
  if (std::string fault = saved_file_fault(folder.read("T" + std::string(pair.code)), pair.question_count, true);
      !fault.empty())
    return fault;
  return leftover_fault(folder);
}

// ---------------------------------------------------------------------------

std::string decoder_case(std::initializer_list<DecoderStep> steps) {
  std::string out;
  for (const DecoderStep& s : steps) {
    if (s.bytes.empty()) {
      out += static_cast<char>(0x80 | (s.pause_ms & 0x7F));
      continue;
    }
    for (std::size_t at = 0; at < s.bytes.size(); at += 128) {
      const std::string chunk = s.bytes.substr(at, 128);
      out += static_cast<char>(chunk.size() - 1);
      out += chunk;
    }
  }
  return out;
}

std::string key_decoder(std::string_view input) {
  using Time = rt::KeyDecoder::Time;
  // One decoder takes each step's bytes in one piece, the other byte by
  // byte at the same time: a read can end anywhere, and the keys must not
  // depend on where.
  rt::KeyDecoder decoder, split;
  std::vector<std::string> keys, split_keys;
  Time now{0};
  std::size_t fed = 0;
  auto take = [&]() -> std::string {
    for (;;) {
      const bool ready = decoder.ready();
      const std::string k = decoder.next(now);
      if (k.empty()) {
        if (ready) return "ready() promised a key that next() did not give";
        break;
      }
      keys.push_back(k);
      if (k.size() == 1 && static_cast<unsigned char>(k[0]) >= 0x80)
        return "the byte " + printable(k) + " came as a key of its own";
      if (k.size() == 1 && k[0] == '\0') return "a NUL came as a one-character key";
      if (k.size() != 1 && !(k.size() == 2 && k[0] == '\0'))
        return "a key of " + std::to_string(k.size()) + " characters: " + printable(k);
    }
    for (std::string k = split.next(now); !k.empty(); k = split.next(now)) split_keys.push_back(k);
    if (keys != split_keys) {
      std::size_t i = 0;
      while (i < keys.size() && i < split_keys.size() && keys[i] == split_keys[i]) ++i;
      auto key_at = [](const std::vector<std::string>& ks, std::size_t n) {
        return n < ks.size() ? "\"" + printable(ks[n]) + "\"" : std::string("none");
      };
      return "fed byte by byte, key " + std::to_string(i + 1) + " is " + key_at(split_keys, i) + ", not " +
             key_at(keys, i) + " (" + std::to_string(split_keys.size()) + " keys, not " + std::to_string(keys.size()) +
             ")";
    }
    // Every key takes at least one byte.
    if (keys.size() > fed) return std::to_string(keys.size()) + " keys from " + std::to_string(fed) + " bytes";
    return {};
  };

  std::size_t at = 0;
  while (at < input.size()) {
    const auto op = static_cast<unsigned char>(input[at++]);
    if (op & 0x80) {
      now += std::chrono::milliseconds(op & 0x7F);
    } else {
      const std::string_view bytes = input.substr(at, std::size_t{op} + 1);
      at += bytes.size();
      decoder.feed(bytes, now);
      for (char b : bytes) split.feed(std::string_view(&b, 1), now);
      fed += bytes.size();
    }
    if (std::string fault = take(); !fault.empty()) return fault;
    // Whatever waits for the rest of a sequence is due after now.
    if (auto due = decoder.deadline(); due && *due <= now) return "bytes waited past their deadline";
  }
  // Nothing more comes: after the wait every byte has become a key or was
  // dropped.
  now += std::chrono::seconds(1);
  if (std::string fault = take(); !fault.empty()) return fault;
  if (decoder.deadline()) return "bytes still wait a second after the last one";
  // And whatever came before, the next keys are read as on a fresh start.
  const std::size_t before = keys.size();
  decoder.feed("\x1b[Aq", now);
  split.feed("\x1b[Aq", now);
  fed += 4;
  if (std::string fault = take(); !fault.empty()) return fault;
  if (keys.size() != before + 2 || keys[before] != rt::key::kUpKey || keys[before + 1] != "q")
    return "after a pause, the up arrow and q came as " + std::to_string(keys.size() - before) + " other keys";
  return {};
}

}  // namespace fuzzcheck
