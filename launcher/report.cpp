#include "launcher/report.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "runtime/handover.h"
#include "testtwo/clock_file.h"
#include "testtwo/history.h"
#include "testtwo/pairs.h"
#include "testtwo/report.h"

namespace launcher {

namespace {

namespace fs = std::filesystem;
namespace rp = testtwo::report;

constexpr std::string_view kReportUsage =
    "Usage: trevanic report [--dir DIR] [--format=text|html|csv|json] [-o FILE]\n"
    "       trevanic report [--dir DIR] --history [--format=...] [-o FILE]\n"
    "       trevanic report [--dir DIR] --attempt N [--format=...] [-o FILE]\n"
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
    "  DIR...      with --format=csv: a row per student folder and subject\n"
    "A missing or damaged file ends it with one line and exit status 1.\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "trevanic report: %s\n", message.c_str());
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

// The extended-time factor the stored answers of a pair were given with, as
// its clock file keeps it (1 without one).
double stored_time_factor(const fs::path& folder, std::string_view code) {
  const testtwo::PairData& pair = testtwo::pair_of(code);
  const auto state = testtwo::clock_file::read(folder, code, {pair.first_section, pair.second_section});
  return state ? state->time_factor : 1.0;
}

// "x1.5" for extended time, "" for the usual.
std::string time_mark(double factor) {
  return factor == 1.0 ? std::string() : " x" + rt::handover::time_factor_text(factor);
}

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
    if (auto now = testtwo::history::current(folder, p.code, p.records, std::time(nullptr),
                                             stored_time_factor(folder, p.code)))
      rows.push_back({"now", std::move(*now)});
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
    o = "attempt,time,pair,section,right,wrong,omitted,section2,right2,wrong2,omitted2,verbal,math,time_factor\r\n";
    for (const Row& r : rows)
      o += r.label + "," + rp::csv_field(r.a.time) + "," + r.a.pair + "," + std::to_string(r.a.sections[0].section) +
           "," + std::to_string(r.a.sections[0].right) + "," + std::to_string(r.a.sections[0].wrong) + "," +
           std::to_string(r.a.sections[0].omitted) + "," + std::to_string(r.a.sections[1].section) + "," +
           std::to_string(r.a.sections[1].right) + "," + std::to_string(r.a.sections[1].wrong) + "," +
           std::to_string(r.a.sections[1].omitted) + "," + std::to_string(r.a.scaled[0]) + "," +
           std::to_string(r.a.scaled[1]) + "," + rt::handover::time_factor_text(r.a.time_factor) + "\r\n";
    return o;
  }
  if (format == "json") {
    o = "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string line = testtwo::history::line_of(rows[i].a);
      o += "  {\"attempt\": \"" + rows[i].label + "\", " + line.substr(1) + (i + 1 < rows.size() ? ",\n" : "\n");
    }
    return o + "]\n";
  }
  // Columns: attempt 1, time 10, pair 31, the sections 37 and 53, the
  // scores 69 and 77: 80 in all.
  const auto columns = [](std::array<std::string, 7> cells) {
    static constexpr std::size_t kAt[] = {0, 9, 30, 36, 52, 68, 76};
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (line.size() < kAt[i]) line.resize(kAt[i], ' ');
      line += (i > 0 && line.size() > kAt[i] ? " " : "") + cells[i];
    }
    return line + "\n";
  };
  std::string table = columns({"Attempt", "Date and time", "Pair", "Sec. R/W/O", "Sec. R/W/O", "Verbal", "Math"});
  bool extended = false;
  for (const Row& r : rows) extended = extended || r.a.time_factor != 1.0;
  for (const Row& r : rows)
    table += columns({r.label + time_mark(r.a.time_factor), r.a.time, r.a.pair,
                      std::to_string(r.a.sections[0].section) + ": " + counts(r.a.sections[0]),
                      std::to_string(r.a.sections[1].section) + ": " + counts(r.a.sections[1]),
                      std::to_string(r.a.scaled[0]), std::to_string(r.a.scaled[1])});
  if (rows.empty()) table += "No attempts yet.\n";
  if (format != "html")
    return "Test Two: the history of attempts\n(R/W/O: right, wrong and omitted; Verbal and Math: SAT scores)\n" +
           std::string(extended ? "(x1.5, x2: taken with extended time, 1.5 or 2 times the usual)\n" : "") + "\n" +
           table;
  o = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta "
      "charset=\"utf-8\"/>\n<title>Test Two: the history of attempts</title>\n<style>\nbody{font-family:sans-serif;"
      "max-width:50em;margin:1em auto}table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px "
      "8px}\n</style>\n</head>\n<body>\n<h1>Test Two: the history of attempts</h1>\n";
  if (!rows.empty()) o += score_chart(rows);
  o += "<table><tr><th>Attempt</th><th>Date and time</th><th>Pair</th><th>Section: right/wrong/omitted</th>"
       "<th>Section: right/wrong/omitted</th><th>Verbal</th><th>Math</th><th>Time</th></tr>\n";
  for (const Row& r : rows)
    o += "<tr><td>" + r.label + "</td><td>" + rp::html_escape(r.a.time) + "</td><td>" + r.a.pair + "</td><td>" +
         std::to_string(r.a.sections[0].section) + ": " + counts(r.a.sections[0]) + "</td><td>" +
         std::to_string(r.a.sections[1].section) + ": " + counts(r.a.sections[1]) + "</td><td>" +
         std::to_string(r.a.scaled[0]) + "</td><td>" + std::to_string(r.a.scaled[1]) + "</td><td>x" +
         rt::handover::time_factor_text(r.a.time_factor) + "</td></tr>\n";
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
        o += rp::csv_field(name) + "," + std::string(s.name) + "," +
             (s.answered ? std::to_string(s.tally.right) + "," + std::to_string(s.tally.wrong) + "," +
                               std::to_string(s.omitted()) + "," + std::to_string(s.tally.scaled)
                         : std::string(",,,")) +
             "," + rp::csv_field(missed) + "\r\n";
      }
    } catch (const rp::ReportError& e) {
      std::fprintf(stderr, "trevanic report: %s\n", e.what());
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
  bool history = false;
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
      std::fprintf(stderr, "trevanic report: unknown option %s\n%s", argv[i], kReportUsage.data());
      return 2;
    }
  }
  std::string error;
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
      if (a.time_factor != 1.0)
        r.heading += ", taken with extended time (x" + rt::handover::time_factor_text(a.time_factor) + ")";
      text = format_of(r, format);
    } else {
      rp::Report r = rp::build(folder, rp::read_answers(folder));
      r.heading = "The answers now stored in " + folder.string();
      for (const test_two::Pair& p : test_two::kPairs)
        if (const double f = stored_time_factor(folder, p.code); f != 1.0)
          r.heading += "\nPair " + std::string(p.code) + " was taken with extended time (x" +
                       rt::handover::time_factor_text(f) + ")";
      text = format_of(r, format);
    }
    if (!write_out(text, output, error)) return fail(error);
  } catch (const rp::ReportError& e) {
    return fail(e.what());
  }
  return 0;
}

}  // namespace launcher
