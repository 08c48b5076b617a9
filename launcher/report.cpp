#include "launcher/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "testtwo/class_report.h"
#include "testtwo/history.h"
#include "testtwo/report.h"

namespace launcher {

namespace {

namespace fs = std::filesystem;
namespace rp = testtwo::report;

constexpr std::string_view kReportUsage =
    "Usage: trevanic report [--dir DIR] [--format=text|html|csv|json] [-o FILE]\n"
    "       trevanic report [--dir DIR] --history [--format=...] [-o FILE]\n"
    "       trevanic report [--dir DIR] --attempt N [--format=...] [-o FILE]\n"
    "       trevanic report --class [--format=...] [-o FILE] DIR...\n"
    "       trevanic report --format=csv DIR...\n"
    "The score analysis of the answers stored in the working folder (or DIR),\n"
    "scored as the analysis programs score them; it changes nothing.\n"
    "\n"
    "  --format=text|html|csv|json\n"
    "              plain text (the default, 80 columns), one HTML page with a\n"
    "              bar chart, or one record per question as CSV or JSON\n"
    "  -o FILE     write it to FILE instead of the standard output\n"
    "  --history   every attempt kept in the folder's HISTORY, with its scores\n"
    "  --attempt N the report of attempt N of the history\n"
    "  --class DIR...\n"
    "              the item analysis of a class, each DIR a student's working\n"
    "              folder: per question, skill area and student (a folder\n"
    "              without answers or a damaged one is listed as such)\n"
    "  DIR...      with --format=csv: a row per student folder and subject\n"
    "A missing or damaged file ends it with one line and exit status 1.\n";

// Messages name folders and files, whose names may hold anything: they are
// written as visible text, as the report is.
int fail(const std::string& message) {
  std::fprintf(stderr, "trevanic report: %s\n", rp::visible_text(message).c_str());
  return 1;
}

bool write_out(const std::string& text, const std::string& file, std::string& error) {
  if (file.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) {
      error = "cannot write the report";
      return false;
    }
    return true;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.flush();
  if (!out) {
    error = "cannot write " + file;
    return false;
  }
  return true;
}

std::string format_of(const rp::Report& r, const std::string& format) {
  return format == "html"   ? rp::as_html(r)
         : format == "csv"  ? rp::as_csv(r)
         : format == "json" ? rp::as_json(r)
                            : rp::as_text(r);
}

// The attempts of the history, and the answers now stored as a last row
// when they are not the latest attempt of their pair (the history keeps an
// attempt only when the next one begins).
struct Row {
  std::string label;  // "1", "2", ... or "now"
  testtwo::history::Attempt a;
};

std::vector<Row> history_rows(const fs::path& folder) {
  std::vector<Row> rows;
  const std::vector<testtwo::history::Attempt> all = testtwo::history::read(folder);
  for (std::size_t i = 0; i < all.size(); ++i) rows.push_back({std::to_string(i + 1), all[i]});
  for (const rp::PairAnswers& p : rp::read_answers(folder)) {
    if (!p.answered()) continue;
    const testtwo::history::Attempt* latest = nullptr;
    for (const testtwo::history::Attempt& a : all)
      if (a.pair == p.code) latest = &a;
    if (latest && latest->answers == p.records) continue;
    // When the answers were last saved: the attempt's own time, not the
    // report's.
    struct stat st {};
    const std::time_t when = ::stat((folder / ("T" + p.code)).c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    if (auto now = testtwo::history::current(folder, p.code, p.records, when)) rows.push_back({"now", std::move(*now)});
  }
  return rows;
}

std::string counts(const testtwo::history::SectionCount& c) {
  return std::to_string(c.right) + "/" + std::to_string(c.wrong) + "/" + std::to_string(c.omitted);
}

// The scaled scores over the attempts as lines, verbal and math.
std::string score_chart(const std::vector<Row>& rows) {
  const int w = 600, h = 260, left = 50, top = 20, bottom = 40;
  const auto x = [&](std::size_t i) {
    return left + (rows.size() < 2 ? 0 : static_cast<int>(i) * (w - left - 20) / static_cast<int>(rows.size() - 1));
  };
  const auto y = [&](int score) { return top + (800 - score) * (h - top - bottom) / 600; };
  std::string o = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                  std::to_string(h) + "\" role=\"img\" aria-label=\"Scaled scores over the attempts\">\n";
  for (int s = 200; s <= 800; s += 200)
    o += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(w - 10) + "\" y1=\"" +
         std::to_string(y(s)) + "\" y2=\"" + std::to_string(y(s)) + "\" stroke=\"#ddd\"/><text x=\"5\" y=\"" +
         std::to_string(y(s) + 4) + "\" font-size=\"12\">" + std::to_string(s) + "</text>\n";
  const char* colours[] = {"#2a6fb0", "#b05a2a"};
  const char* names[] = {"Verbal", "Math"};
  for (std::size_t k = 0; k < 2; ++k) {
    std::string points;
    for (std::size_t i = 0; i < rows.size(); ++i)
      points += (points.empty() ? "" : " ") + std::to_string(x(i)) + "," + std::to_string(y(rows[i].a.scaled[k]));
    o += "<polyline fill=\"none\" stroke=\"" + std::string(colours[k]) + "\" stroke-width=\"2\" points=\"" + points +
         "\"/>\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
      o += "<circle cx=\"" + std::to_string(x(i)) + "\" cy=\"" + std::to_string(y(rows[i].a.scaled[k])) +
           "\" r=\"3\" fill=\"" + colours[k] + "\"/>\n";
    o += "<text x=\"" + std::to_string(left + 10 + 80 * static_cast<int>(k)) + "\" y=\"" + std::to_string(h - 10) +
         "\" font-size=\"13\" fill=\"" + colours[k] + "\">" + names[k] + "</text>\n";
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    o += "<text x=\"" + std::to_string(x(i) - 4) + "\" y=\"" + std::to_string(h - bottom + 15) +
         "\" font-size=\"11\">" + rows[i].label + "</text>\n";
  return o + "</svg>\n";
}

std::string history_as(const std::vector<Row>& rows, const std::string& format) {
  std::string o;
  if (format == "csv") {
    o = "attempt,time,pair,section,right,wrong,omitted,section2,right2,wrong2,omitted2,verbal,math\r\n";
    for (const Row& r : rows)
      o += r.label + "," + rp::csv_text(r.a.time) + "," + rp::csv_text(r.a.pair) + "," +
           std::to_string(r.a.sections[0].section) + "," + std::to_string(r.a.sections[0].right) + "," +
           std::to_string(r.a.sections[0].wrong) + "," + std::to_string(r.a.sections[0].omitted) + "," +
           std::to_string(r.a.sections[1].section) + "," + std::to_string(r.a.sections[1].right) + "," +
           std::to_string(r.a.sections[1].wrong) + "," + std::to_string(r.a.sections[1].omitted) + "," +
           std::to_string(r.a.scaled[0]) + "," + std::to_string(r.a.scaled[1]) + "\r\n";
    return o;
  }
  if (format == "json") {
    o = "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      testtwo::history::Attempt shown = rows[i].a;
      for (std::string* s : {&shown.time, &shown.pair, &shown.other_pair}) *s = rp::visible_text(*s);
      for (std::vector<std::string>* v : {&shown.answers, &shown.other_answers})
        for (std::string& s : *v) s = rp::visible_text(s);
      const std::string line = testtwo::history::line_of(shown);
      o += "  {\"attempt\": \"" + rows[i].label + "\", " + line.substr(1) + (i + 1 < rows.size() ? ",\n" : "\n");
    }
    return o + "]\n";
  }
  // Columns: attempt 1, time 10, sections 30, the counts 39 and 53, the
  // scores 67 and 75: 80 in all.
  const auto columns = [](std::array<std::string, 7> cells) {
    static constexpr std::size_t kAt[] = {0, 9, 29, 38, 52, 66, 74};
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (line.size() < kAt[i]) line.resize(kAt[i], ' ');
      line += (i > 0 && line.size() > kAt[i] ? " " : "") + cells[i];
    }
    return line + "\n";
  };
  // For people: the pair as its sections, and the answers stored (one
  // sitting, even when both pairs are in it) labelled once.
  const auto sections = [](const Row& r) {
    return std::to_string(r.a.sections[0].section) + ", " + std::to_string(r.a.sections[1].section);
  };
  const auto label = [&](std::size_t i) {
    return rows[i].label == "now" && i > 0 && rows[i - 1].label == "now" ? std::string() : rows[i].label;
  };
  std::string table = columns({"Attempt", "Date and time", "Sections", "Sec. R/W/O", "Sec. R/W/O", "Verbal", "Math"});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    table += columns({label(i), rp::visible_text(r.a.time), sections(r),
                      std::to_string(r.a.sections[0].section) + ": " + counts(r.a.sections[0]),
                      std::to_string(r.a.sections[1].section) + ": " + counts(r.a.sections[1]),
                      std::to_string(r.a.scaled[0]), std::to_string(r.a.scaled[1])});
  }
  if (rows.empty()) table += "No attempts yet.\n";
  if (format != "html")
    return "Test Two: the history of attempts\n(R/W/O: right, wrong and omitted; Verbal and Math: SAT scores, 200 to "
           "800;\nnow: the answers stored, as last saved)\n\n" +
           table;
  o = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta "
      "charset=\"utf-8\"/>\n<title>Test Two: the history of attempts</title>\n<style>\nbody{font-family:sans-serif;"
      "max-width:50em;margin:1em auto}table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px "
      "8px}\n</style>\n</head>\n<body>\n<h1>Test Two: the history of attempts</h1>\n";
  if (!rows.empty()) o += score_chart(rows);
  o += "<p>Verbal and Math: SAT scores, 200 to 800; now: the answers stored, as last saved.</p>\n";
  o += "<table><tr><th>Attempt</th><th>Date and time</th><th>Sections</th><th>Section: right/wrong/omitted</th>"
       "<th>Section: right/wrong/omitted</th><th>Verbal</th><th>Math</th></tr>\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    o += "<tr><td>" + label(i) + "</td><td>" + rp::html_escape(r.a.time) + "</td><td>" + sections(r) + "</td><td>" +
         std::to_string(r.a.sections[0].section) + ": " + counts(r.a.sections[0]) + "</td><td>" +
         std::to_string(r.a.sections[1].section) + ": " + counts(r.a.sections[1]) + "</td><td>" +
         std::to_string(r.a.scaled[0]) + "</td><td>" + std::to_string(r.a.scaled[1]) + "</td></tr>\n";
  }
  return o + "</table>\n" + (rows.empty() ? "<p>No attempts yet.</p>\n" : "") + "</body>\n</html>\n";
}

// One row per student and subject: the folder's name, its latest scores
// and the skill areas missed most (priorities 1-3 with questions missed).
std::string class_view(const std::vector<fs::path>& folders, int& status) {
  std::string o = "student,subject,right,wrong,omitted,scaled,missed_most\r\n";
  for (const fs::path& f : folders) {
    try {
      const rp::Report r = rp::build(f, rp::read_answers(f), /*with_texts=*/false);
      const std::string name = fs::absolute(f).lexically_normal().filename().string().empty()
                                   ? fs::absolute(f).lexically_normal().parent_path().filename().string()
                                   : fs::absolute(f).lexically_normal().filename().string();
      for (const rp::SubjectReport& s : r.subjects) {
        std::string missed;
        for (int p = 1; p <= 3 && s.answered; ++p)
          for (const rp::Area& a : s.areas)
            if (a.priority == p && a.total > a.right) missed += (missed.empty() ? "" : "; ") + std::string(a.name);
        o += rp::csv_text(name) + "," + std::string(s.name) + "," +
             (s.answered ? std::to_string(s.tally.right) + "," + std::to_string(s.tally.wrong) + "," +
                               std::to_string(s.omitted()) + "," + std::to_string(s.tally.scaled)
                         : std::string(",,,")) +
             "," + rp::csv_text(missed) + "\r\n";
      }
    } catch (const rp::ReportError& e) {
      std::fprintf(stderr, "trevanic report: %s\n", rp::visible_text(e.what()).c_str());
      status = 1;
    }
  }
  return o;
}

}  // namespace

int report_command(int argc, char** argv, fs::path folder,
                   const std::function<fs::path(std::string&)>& default_folder) {
  std::string format = "text", output;
  std::vector<fs::path> class_folders;
  bool history = false, whole_class = false;
  int attempt = 0;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--format=")) {
      format = std::string(arg.substr(9));
      if (format != "text" && format != "html" && format != "csv" && format != "json") {
        std::fprintf(stderr, "trevanic report: --format takes text, html, csv or json\n%s", kReportUsage.data());
        return 2;
      }
    } else if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--dir" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg.starts_with("--dir=")) {
      folder = std::string(arg.substr(6));
    } else if (arg == "--history") {
      history = true;
    } else if (arg == "--class") {
      whole_class = true;
    } else if ((arg == "--attempt" && i + 1 < argc) || arg.starts_with("--attempt=")) {
      const std::string n = arg == "--attempt" ? argv[++i] : std::string(arg.substr(10));
      attempt = n.find_first_not_of("0123456789") == std::string::npos && n.size() < 6 ? std::atoi(n.c_str()) : 0;
      if (attempt < 1) {
        std::fprintf(stderr, "trevanic report: --attempt takes the number of an attempt (1, 2, ...)\n");
        return 2;
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kReportUsage.data(), stdout);
      return 0;
    } else if (!arg.starts_with("-")) {
      class_folders.emplace_back(arg);
    } else {
      std::fprintf(stderr, "trevanic report: unknown option %s\n%s", rp::visible_text(argv[i]).c_str(),
                   kReportUsage.data());
      return 2;
    }
  }
  std::string error;
  if (whole_class) {
    if (class_folders.empty() || history || attempt) {
      std::fprintf(stderr,
                   "trevanic report: --class takes the students' folders, and neither --history nor --attempt\n%s",
                   kReportUsage.data());
      return 2;
    }
    // Every folder is read and listed; a damaged one is named in the
    // report, never the end of it.
    std::vector<rp::Student> students;
    for (const fs::path& f : class_folders) students.push_back(rp::read_student(f));
    const rp::ClassReport c = rp::build_class(std::move(students));
    const std::string text = format == "html"   ? rp::class_html(c)
                             : format == "csv"  ? rp::class_csv(c)
                             : format == "json" ? rp::class_json(c)
                                                : rp::class_text(c);
    if (!write_out(text, output, error)) return fail(error);
    return 0;
  }
  if (!class_folders.empty()) {
    if (format != "csv" || history || attempt) {
      std::fprintf(stderr, "trevanic report: a class of folders is reported with --format=csv only\n%s",
                   kReportUsage.data());
      return 2;
    }
    int status = 0;
    const std::string text = class_view(class_folders, status);
    if (!write_out(text, output, error)) return fail(error);
    return status;
  }
  if (folder.empty()) {
    folder = default_folder(error);
    if (folder.empty()) return fail(error);
  }
  try {
    std::string text;
    if (history) {
      text = history_as(history_rows(folder), format);
    } else if (attempt > 0) {
      const std::vector<testtwo::history::Attempt> all = testtwo::history::read(folder);
      if (static_cast<std::size_t>(attempt) > all.size())
        return fail("there is no attempt " + std::to_string(attempt) + " in " +
                    (folder / testtwo::history::kFileName).string() + " (it holds " + std::to_string(all.size()) + ")");
      const testtwo::history::Attempt& a = all[static_cast<std::size_t>(attempt - 1)];
      std::vector<rp::PairAnswers> pairs = {{a.pair, a.answers}, {a.other_pair, a.other_answers}};
      if (pairs[0].code != "6A") std::swap(pairs[0], pairs[1]);
      rp::Report r = rp::build(folder, pairs);
      r.heading = "Attempt " + std::to_string(attempt) + " of pair " + a.pair + ", kept " + a.time;
      r.student = rp::student_name(folder);
      // The history keeps an attempt when the next one begins: it was
      // taken by then.
      r.about =
          "Attempt " + std::to_string(attempt) + " (" + rp::pair_sections(a.pair) + "), taken on or before " + a.time;
      r.taken = a.time;
      text = format_of(r, format);
    } else {
      // A folder where no test was ever taken has no answer files: a note,
      // not an error.
      const bool none = rp::never_taken(folder);
      rp::Report r = none ? rp::build(folder, {{"6A", {}}, {"6B", {}}}) : rp::build(folder, rp::read_answers(folder));
      r.never_taken = none;
      r.heading = "The answers now stored in " + folder.string();
      r.student = rp::student_name(folder);
      r.taken = rp::last_saved(folder);
      r.about = r.taken.empty() ? std::string() : "Taken " + r.taken + " (the answers as last saved)";
      text = format_of(r, format);
    }
    if (!write_out(text, output, error)) return fail(error);
  } catch (const rp::ReportError& e) {
    return fail(e.what());
  }
  return 0;
}

}  // namespace launcher
