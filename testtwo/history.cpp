#include "testtwo/history.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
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

const test_two::Pair* pair_of(std::string_view code) {
  for (const test_two::Pair& p : test_two::kPairs)
    if (p.code == code) return &p;
  return nullptr;
}

// The records of an answer file, read as the programs read them; an empty
// file reads as not answered. nullopt when it cannot be read or is short.
std::optional<std::vector<std::string>> records(const fs::path& folder, const test_two::Pair& p) {
  try {
    rt::FileTable files(folder);
    files.open(1, answer_file_name(p.code), rt::FileMode::kInput);
    std::vector<std::string> out = read_answer_records(files, 1, p.question_count());
    if (out.empty()) out.assign(static_cast<std::size_t>(p.question_count()), "-");
    files.close(1);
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

}  // namespace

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
  try {
    const json j = json::parse(line);
    Attempt a;
    a.time = j.at("time").get<std::string>();
    a.pair = j.at("pair").get<std::string>();
    a.answers = j.at("answers").get<std::vector<std::string>>();
    const json& sections = j.at("sections");
    if (sections.size() != 2) return std::nullopt;
    for (std::size_t i = 0; i < 2; ++i) {
      const json& s = sections.at(i);
      a.sections[i] = {s.at("section").get<int>(), s.at("right").get<int>(), s.at("wrong").get<int>(),
                       s.at("omitted").get<int>()};
    }
    a.scaled = {j.at("verbal").get<int>(), j.at("math").get<int>()};
    a.other_pair = j.at("other_pair").get<std::string>();
    a.other_answers = j.at("other_answers").get<std::vector<std::string>>();
    if (j.contains("time_factor")) {
      a.time_factor = j.at("time_factor").get<double>();
      // Only the factors there are: anything else is a line edited by hand.
      if (rt::handover::time_factor_of(rt::handover::time_factor_text(a.time_factor)) != a.time_factor)
        return std::nullopt;
    }
    const test_two::Pair* p = pair_of(a.pair);
    if (!p || a.answers.size() != static_cast<std::size_t>(p->question_count())) return std::nullopt;
    return a;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

std::vector<Attempt> read(const fs::path& folder) {
  std::vector<Attempt> out;
  std::ifstream in(folder / kFileName, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (std::optional<Attempt> a = parse(line)) out.push_back(std::move(*a));
  return out;
}

bool append(const fs::path& folder, const Attempt& a) {
  const fs::path path = folder / kFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string text = line_of(a) + "\n";
  char last = '\n';
  if (::lseek(fd, -1, SEEK_END) >= 0 && ::read(fd, &last, 1) == 1 && last != '\n') text.insert(0, "\n");
  const bool ok = rt::write_all(fd, text) && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

std::optional<Attempt> current(const fs::path& folder, std::string_view pair_code, std::vector<std::string> answers,
                               std::time_t when, double time_factor) {
  const test_two::Pair* p = pair_of(pair_code);
  if (!p || answers.size() != static_cast<std::size_t>(p->question_count())) return std::nullopt;
  const test_two::Pair& other = p == &test_two::k6A ? test_two::k6B : test_two::k6A;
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

bool keep(const fs::path& folder, std::string_view pair_code, std::span<const std::string> loaded, double time_factor) {
  std::vector<std::string> answers;
  for (std::size_t q = 1; q < loaded.size(); ++q) answers.push_back(loaded[q].empty() ? "-" : loaded[q]);
  if (std::all_of(answers.begin(), answers.end(), [](const std::string& r) { return r == "-"; })) return true;
  const std::optional<Attempt> now = current(folder, pair_code, std::move(answers), std::time(nullptr), time_factor);
  if (!now) return true;
  const std::vector<Attempt> all = read(folder);
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->pair != now->pair) continue;
    if (it->answers == now->answers) return true;  // held already
    break;
  }
  return append(folder, *now);
}

}  // namespace testtwo::history
