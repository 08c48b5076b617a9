/*
 * Turns the arguments of the report command into one text and writes it to a file or the standard
 * output. After the options are read, control takes one of three ways: the analysis of a class,
 * CSV rows for several folders, or a report on one folder (its history, one attempt of it, or the
 * answers stored now). The whole text is built in memory before the first byte goes out, so a
 * reading error leaves no half-written report. Such errors travel as ReportError and end as one
 * line on the standard error. The exit status is 0 for success, 1 for a failure and 2 for wrong
 * usage.
 */
#include "launcher/report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "launcher/out_file.h"
#include "runtime/handover.h"
#include "testtwo/class_report.h"
#include "testtwo/clock_file.h"
#include "testtwo/history.h"
#include "testtwo/history_table.h"
#include "testtwo/pairs.h"
#include "testtwo/report.h"

namespace launcher {

namespace {

namespace fs = std::filesystem;
namespace rp = testtwo::report;

// Its data() is handed to %s and to fputs, which read up to a closing null, so this has to stay a
// view of a whole string literal.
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

// An empty file name means the standard output. False comes with the reason in error, which
// report_command passes to fail.
bool write_out(const std::string& text, const std::string& file, std::string& error) {
  if (file.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Text may still sit in the stdio buffer; without the flush, a failing write could show only
    // at exit, after success was reported.
    if (std::fflush(stdout) != 0) {
      error = "cannot write the report";
      return false;
    }
    return true;
  }
  return write_out_file(file, text, error);
}

// A format that is none of the three named ones gives plain text; report_command has refused
// unknown words by then.
std::string format_of(const rp::Report& r, const std::string& format) {
  return format == "html"   ? rp::as_html(r)
         : format == "csv"  ? rp::as_csv(r)
         : format == "json" ? rp::as_json(r)
                            : rp::as_text(r);
}

namespace history = testtwo::history;

// One point of the chart of scores: an attempt's label and its verbal and
// math scores.
struct Point {
  std::string label;
  std::array<int, 2> scaled{};
};

using testtwo::history_table::counts;
using testtwo::history_table::stored_time_factor;

// The scaled scores over the attempts as lines, verbal and math.
std::string score_chart(const std::vector<Point>& rows) {
  // The plot runs from x = 50 to 580 and from y = 20 to 220, which leaves room for the score
  // labels on the left and for the attempt labels and the legend below.
  const int w = 600, h = 260, left = 50, top = 20, bottom = 40;
  const auto x = [&](std::size_t i) {
    // Spreads the attempts evenly: three of them stand at 50, 315 and 580. A single one stands at
    // the left edge, as the division by rows.size() - 1 would otherwise be by zero.
    return left + (rows.size() < 2 ? 0 : static_cast<int>(i) * (w - left - 20) / static_cast<int>(rows.size() - 1));
  };
  // SVG counts y downwards, so the score is taken from 800: 800 gives 20, 500 gives 120 and 200
  // gives 220.
  const auto y = [&](int score) { return top + (800 - score) * (h - top - bottom) / 600; };
  std::string o = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
                  std::to_string(h) + "\" role=\"img\" aria-label=\"Scaled scores over the attempts\">\n";
  // The guide lines for 200, 400, 600 and 800 fall at y = 220, 153, 86 and 20, the division
  // rounding down.
  for (int s = 200; s <= 800; s += 200)
    o += "<line x1=\"" + std::to_string(left) + "\" x2=\"" + std::to_string(w - 10) + "\" y1=\"" +
         std::to_string(y(s)) + "\" y2=\"" + std::to_string(y(s)) + "\" stroke=\"#ddd\"/><text x=\"5\" y=\"" +
         std::to_string(y(s) + 4) + "\" font-size=\"12\">" + std::to_string(s) + "</text>\n";
  const char* colours[] = {"#2a6fb0", "#b05a2a"};
  const char* names[] = {"Verbal", "Math"};
  // k picks the score, the colour and the name together, so the two arrays above must keep the
  // order of Point::scaled: verbal, then math.
  for (std::size_t k = 0; k < 2; ++k) {
    std::string points;
    for (std::size_t i = 0; i < rows.size(); ++i)
      points += (points.empty() ? "" : " ") + std::to_string(x(i)) + "," + std::to_string(y(rows[i].scaled[k]));
    o += "<polyline fill=\"none\" stroke=\"" + std::string(colours[k]) + "\" stroke-width=\"2\" points=\"" + points +
         "\"/>\n";
    // A line through one point draws nothing, so these dots are what shows a history of a single
    // attempt.
    for (std::size_t i = 0; i < rows.size(); ++i)
      o += "<circle cx=\"" + std::to_string(x(i)) + "\" cy=\"" + std::to_string(y(rows[i].scaled[k])) +
           "\" r=\"3\" fill=\"" + colours[k] + "\"/>\n";
    o += "<text x=\"" + std::to_string(left + 10 + 80 * static_cast<int>(k)) + "\" y=\"" + std::to_string(h - 10) +
         "\" font-size=\"13\" fill=\"" + colours[k] + "\">" + names[k] + "</text>\n";
  }
  // The label goes into the markup unescaped. That holds because history_report passes just a
  // number or "now"; a label from a file would need html_escape first.
  for (std::size_t i = 0; i < rows.size(); ++i)
    o += "<text x=\"" + std::to_string(x(i) - 4) + "\" y=\"" + std::to_string(h - bottom + 15) +
         "\" font-size=\"11\">" + rows[i].label + "</text>\n";
  return o + "</svg>\n";
}

// The history's report, made row by row as the attempts are read: neither
// the file nor its attempts are held, only the report's own text (and, for
// the chart above the HTML table, each row's label and scores).
class HistoryReport {
 public:
  // Writes what stands before the first row. HTML leaves text_ empty, since finish builds that
  // page around table_ and the chart. The CSV header sets the 14 columns that row and practice_row
  // both have to fill.
  explicit HistoryReport(std::string format) : format_(std::move(format)) {
    if (format_ == "csv") {
      text_ =
          "attempt,time,pair,section,right,wrong,omitted,section2,right2,wrong2,omitted2,verbal,math,time_factor\r\n";
    } else if (format_ == "json") {
      text_ = "[\n";
    } else if (format_ != "html") {
      text_ =
          "Test Two: the history of attempts\n(R/W/O: right, wrong and omitted; Verbal and Math: SAT scores, 200 to "
          "800;\nnow: the answers stored, as last saved)\n\n" +
          testtwo::history_table::heading() + "\n";
    }
  }

  void row(const std::string& label, const history::Attempt& a) {
    ++rows_;
    ++entries_;
    // For people: the pair as its sections, and the answers stored (one
    // sitting, even when both pairs are in it) labelled once.
    const std::string shown_label = label == "now" && last_label_ == "now" ? std::string() : label;
    last_label_ = label;
    // Once set, it stays set: a single attempt with extended time is enough for finish to add the
    // note under the text table.
    extended_ = extended_ || a.time_factor != 1.0;
    const std::string sections = std::to_string(a.sections[0].section) + ", " + std::to_string(a.sections[1].section);
    // CSV and JSON write the full label in each row, so that a row can be read by itself; only the
    // HTML and text tables use shown_label.
    if (format_ == "csv") {
      text_ += label + "," + rp::csv_text(a.time) + "," + rp::csv_text(a.pair) + "," +
               std::to_string(a.sections[0].section) + "," + std::to_string(a.sections[0].right) + "," +
               std::to_string(a.sections[0].wrong) + "," + std::to_string(a.sections[0].omitted) + "," +
               std::to_string(a.sections[1].section) + "," + std::to_string(a.sections[1].right) + "," +
               std::to_string(a.sections[1].wrong) + "," + std::to_string(a.sections[1].omitted) + "," +
               std::to_string(a.scaled[0]) + "," + std::to_string(a.scaled[1]) + "," +
               rt::handover::time_factor_text(a.time_factor) + "\r\n";
    } else if (format_ == "json") {
      // The cleaning is done on a copy: a is const, and history_report still takes the original
      // answers from it after this call, to compare them with the stored ones.
      history::Attempt shown = a;
      for (std::string* t : {&shown.time, &shown.pair, &shown.other_pair}) *t = rp::visible_text(*t);
      for (std::vector<std::string>* v : {&shown.answers, &shown.other_answers})
        for (std::string& t : *v) t = rp::visible_text(t);
      // The comma goes before each entry but the first, so none is left hanging before the closing
      // bracket. substr(1) drops the opening brace of line_of's text, because the brace written
      // here, with the attempt's label, already opens the object.
      text_ += std::string(entries_ > 1 ? ",\n" : "") + "  {\"attempt\": \"" + label + "\", " +
               history::line_of(shown).substr(1);
    } else if (format_ == "html") {
      // The points are collected for HTML alone. The chart's scale depends on how many attempts
      // there are, so it cannot be drawn before finish.
      points_.push_back({label, a.scaled});
      table_ += "<tr><td>" + shown_label + "</td><td>" + rp::html_escape(a.time) + "</td><td>" + sections +
                "</td><td>" + std::to_string(a.sections[0].section) + ": " + counts(a.sections[0]) + "</td><td>" +
                std::to_string(a.sections[1].section) + ": " + counts(a.sections[1]) + "</td><td>" +
                std::to_string(a.scaled[0]) + "</td><td>" + std::to_string(a.scaled[1]) + "</td><td>x" +
                rt::handover::time_factor_text(a.time_factor) + "</td></tr>\n";
    } else {
      text_ += testtwo::history_table::row(shown_label, a) + "\n";
    }
  }

  // A practice run, in the file's order among the attempts: its subject,
  // how many questions, and how they ended.
  void practice_row(const history::Practice& p) {
    using E = testtwo::practice::Ended;
    // Each comparison below adds 1 or 0 to its count. The total n is the number of items, not the
    // sum of these three.
    int first = 0, hint = 0, shown = 0;
    for (E e : p.ended) {
      first += e == E::kFirstTry;
      hint += e == E::kAfterHint;
      shown += e == E::kShown;
    }
    const int n = static_cast<int>(p.items.size());
    ++entries_;
    // A practice row ends a run of "now" rows, so a "now" after it would be labelled again.
    last_label_ = "practice";
    // Any subject other than "math" is shown as Verbal.
    const std::string subject = p.subject == "math" ? "Math" : "Verbal";
    // Seven filled fields and seven empty ones make up the header's 14 columns. The number of
    // questions falls under section, and the three counts under right, wrong and omitted, so a
    // reader of the CSV has to look at the first column before using the others.
    if (format_ == "csv") {
      // The attempt's columns, read for a practice run: the number of
      // questions, then right at the first try, after a hint, shown.
      text_ += "practice," + rp::csv_text(p.time) + "," + rp::csv_text(pairs_of(p)) + "," + std::to_string(n) + "," +
               std::to_string(first) + "," + std::to_string(hint) + "," + std::to_string(shown) + ",,,,,,,\r\n";
    } else if (format_ == "json") {
      history::Practice shown_p = p;
      for (std::string* t : {&shown_p.time, &shown_p.subject}) *t = rp::visible_text(*t);
      for (testtwo::practice::Item& i : shown_p.items) i.pair = rp::visible_text(i.pair);
      // The cut removes the leading word of the history's line and one character more, so that the
      // rest continues the object begun here.
      text_ += std::string(entries_ > 1 ? ",\n" : "") + "  {\"attempt\": \"practice\", " +
               history::practice_line_of(shown_p).substr(history::kPracticeWord.size() + 1);
    } else if (format_ == "html") {
      table_ += "<tr><td>practice</td><td>" + rp::html_escape(p.time) + "</td><td>" + subject +
                "</td><td colspan=\"5\">" + std::to_string(first) + " of " + std::to_string(n) +
                " right at the first try, " + std::to_string(hint) + " after a hint, " + std::to_string(shown) +
                " shown</td></tr>\n";
    } else {
      // Pads by hand to fixed columns. A time of 19 characters starts at offset 9 and ends at 28;
      // one blank follows, the subject starts at 29 and the counts at 38. The time is made visible
      // before it is measured, since visible_text may change its length.
      std::string line = "practice";
      line.resize(9, ' ');
      line += rp::visible_text(p.time);
      line.resize(std::max<std::size_t>(line.size() + 1, 29), ' ');
      line += subject;
      line.resize(38, ' ');
      line += std::to_string(first) + " of " + std::to_string(n) + " first try, " + std::to_string(hint) + " hint, " +
              std::to_string(shown) + " shown";
      text_ += line + "\n";
      // Set for plain text alone, as that is the format where finish explains the short words
      // "first try", "hint" and "shown".
      practice_ = true;
    }
  }

  // Closes the report and returns it. Call it once, after the last row: for CSV, JSON and text it
  // moves text_ out and leaves the object without its content.
  std::string finish() {
    if (format_ == "csv") return std::move(text_);
    // With no entries this gives an empty array, "[" and "]" on two lines. Otherwise the last
    // object still lacks its line end, which is added here.
    if (format_ == "json") return std::move(text_) + (entries_ > 0 ? "\n" : "") + "]\n";
    // The test is on rows_, not entries_: a history that holds practice runs alone still says that
    // there are no attempts yet.
    if (format_ != "html")
      return std::move(text_) + (rows_ == 0 ? "No attempts yet.\n" : "") +
             (extended_ ? "(x1.5, x2: taken with extended time, 1.5 or 2 times the usual)\n" : "") +
             (practice_ ? "(practice: a practice run from the score analysis; first try: right at the\n"
                          "first try, hint: right after a hint, shown: the answer shown)\n"
                        : "");
    std::string o =
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta "
        "charset=\"utf-8\"/>\n<title>Test Two: the history of attempts</title>\n<style>\nbody{font-family:sans-serif;"
        "max-width:50em;margin:1em auto}table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px "
        "8px}\n</style>\n</head>\n<body>\n<h1>Test Two: the history of attempts</h1>\n";
    // Practice runs add no points, so a history without attempts gets no chart instead of an empty
    // one.
    if (rows_ > 0) o += score_chart(points_);
    o += "<p>Verbal and Math: SAT scores, 200 to 800; now: the answers stored, as last saved.</p>\n";
    o += "<table><tr><th>Attempt</th><th>Date and time</th><th>Sections</th><th>Section: right/wrong/omitted</th>"
         "<th>Section: right/wrong/omitted</th><th>Verbal</th><th>Math</th><th>Time</th></tr>\n";
    return o + table_ + "</table>\n" + (rows_ == 0 ? "<p>No attempts yet.</p>\n" : "") + "</body>\n</html>\n";
  }

 private:
  std::string format_;
  std::string text_;
  // The HTML rows wait here because the chart stands above the table and needs the scores of all
  // attempts first.
  std::string table_;
  std::vector<Point> points_;
  // The pairs of a practice run's questions, "6A 6B".
  static std::string pairs_of(const history::Practice& p) {
    // Goes by code, not by the order of the items, and the break takes each code once: items of
    // 6B, 6A and 6B give "6A 6B". An item with another code adds nothing.
    std::string out;
    for (std::string_view code : {"6A", "6B"})
      for (const testtwo::practice::Item& i : p.items)
        if (i.pair == code) {
          out += (out.empty() ? "" : " ") + std::string(code);
          break;
        }
    return out;
  }

  std::size_t rows_ = 0;     // attempts
  std::size_t entries_ = 0;  // attempts and practice runs
  bool practice_ = false;    // a practice row in the text
  // The label of the row before, by which row leaves out a second "now".
  std::string last_label_;
  bool extended_ = false;  // a row taken with extended time
};

// Why the folder's history cannot be read, as the report's one line.
std::string unreadable(const fs::path& folder, const history::Kept& k) {
  // A failed read has an errno in k.err to explain it. For the other states the explanation begins
  // with the bare file name, which is cut off and replaced by the full path.
  const fs::path path = folder / history::kFileName;
  if (k.state == history::State::kFailed)
    return "cannot read " + rp::visible_text(path.string()) + " (" + std::strerror(k.err) + ")";
  return rp::visible_text(path.string()) + history::what_is_wrong(k).substr(history::kFileName.size()) +
         ": it is not read";
}

// The attempts of the history as they are read, then the answers now
// stored as a last row when they are not the latest attempt of their pair
// (the history keeps an attempt only when the next one begins).
std::string history_report(const fs::path& folder, const std::string& format, long& skipped) {
  // Rows are made while the file is read, so a read error is known only afterwards; the throw then
  // discards the rows made so far.
  HistoryReport out(format);
  std::map<std::string, std::vector<std::string>> latest;  // by pair: its latest attempt's answers
  std::size_t n = 0;
  const history::ReadResult read = history::for_each_entry(
      folder,
      [&](history::Attempt&& a) {
        // Only attempts raise n, not practice runs. attempt_of counts attempts too, so a number
        // shown here is the one to give to --attempt. The row has to be made before the next line
        // moves the answers out of a.
        out.row(std::to_string(++n), a);
        // A later attempt of the same pair overwrites the earlier one, so at the end each pair has
        // its last answers here for stored_now to compare.
        latest[a.pair] = std::move(a.answers);
        return true;
      },
      [&](history::Practice&& p) {
        out.practice_row(p);
        return true;
      });
  if (!read.file.ok()) throw rp::ReportError(unreadable(folder, read.file));
  skipped = read.skipped;
  for (const history::Attempt& now : testtwo::history_table::stored_now(folder, latest)) out.row("now", now);
  return out.finish();
}

// Attempt n of the history (from 1), read up to it; nullopt, with the
// number of attempts the history holds, when it has fewer.
std::optional<history::Attempt> attempt_of(const fs::path& folder, int n, std::size_t& held, long& skipped) {
  // The callback returns true to read on and false to stop. For n = 3 it passes over two attempts
  // and keeps the third. If the file ends sooner, held is the number of attempts in it, which the
  // caller puts in its message.
  std::optional<history::Attempt> found;
  held = 0;
  const history::ReadResult read = history::for_each(folder, [&](history::Attempt&& a) {
    // The cast needs n to be at least 1, which report_command has checked; a negative n would
    // become a huge number and never be reached.
    if (++held < static_cast<std::size_t>(n)) return true;
    found = std::move(a);
    return false;
  });
  if (!read.file.ok()) throw rp::ReportError(unreadable(folder, read.file));
  skipped = read.skipped;
  return found;
}

// The one line that says how many lines of the history were no attempt,
// on the standard error so that every format stays as it is.
void tell_skipped(const fs::path& folder, long skipped) {
  if (skipped <= 0) return;
  std::fprintf(stderr,
               "trevanic report: skipped %ld line%s of %s that %s not a whole attempt (damaged, or holding values "
               "the programs never write)\n",
               skipped, skipped == 1 ? "" : "s", rp::visible_text((folder / history::kFileName).string()).c_str(),
               skipped == 1 ? "is" : "are");
}

// One row per student and subject: the folder's name, its latest scores
// and the skill areas missed most (priorities 1-3 with questions missed).
std::string class_view(const std::vector<fs::path>& folders, int& status) {
  // Seven columns, which the rows below keep even for a subject without answers.
  std::string o = "student,subject,right,wrong,omitted,scaled,missed_most\r\n";
  for (const fs::path& f : folders) {
    // The try stands inside the loop so that one unreadable folder costs its own rows alone: it is
    // named on the standard error, status becomes 1 and the next folder follows. All of a folder
    // is read before its first row is added.
    try {
      const rp::Report r = rp::build(f, rp::read_answers(f), /*with_texts=*/false);
      // A path that ends in a slash has an empty file name, and "." becomes such a path once made
      // absolute and normal. The name is then taken from the parent: "/work/anna/" gives "anna".
      const std::string name = fs::absolute(f).lexically_normal().filename().string().empty()
                                   ? fs::absolute(f).lexically_normal().parent_path().filename().string()
                                   : fs::absolute(f).lexically_normal().filename().string();
      for (const rp::SubjectReport& s : r.subjects) {
        std::string missed;
        // The outer loop runs over the priorities, so the areas come out in order of priority and,
        // within one, in the report's order. Every question not right counts as missed, omitted
        // ones included. A subject without answers lists nothing.
        for (int p = 1; p <= 3 && s.answered; ++p)
          for (const rp::Area& a : s.areas)
            if (a.priority == p && a.total > a.right) missed += (missed.empty() ? "" : "; ") + std::string(a.name);
        // The three commas stand for four empty fields (right, wrong, omitted, scaled), so the
        // last column stays in its place.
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

// argv starts at the first word after the command's own name, as the loop reads from index 0.
// folder may come in empty; default_folder is asked only if no option has filled it and a single
// folder is to be reported.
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
      // The next word is taken as the value whatever it looks like. A last "-o" with nothing after
      // it fails the condition above and ends as an unknown option; "--dir" does the same.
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
      // Digits only and at most five of them, so atoi cannot overflow. An empty value passes the
      // digit test but gives 0, which is refused below together with "0" and anything that is not
      // a number.
      attempt = n.find_first_not_of("0123456789") == std::string::npos && n.size() < 6 ? std::atoi(n.c_str()) : 0;
      if (attempt < 1) {
        std::fprintf(stderr, "trevanic report: --attempt takes the number of an attempt (1, 2, ...)\n");
        return 2;
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kReportUsage.data(), stdout);
      return 0;
    } else if (!arg.starts_with("-")) {
      // Words without a dash are collected here and judged after the loop, so --class and --format
      // may stand before or after the folders.
      class_folders.emplace_back(arg);
    } else {
      std::fprintf(stderr, "trevanic report: unknown option %s\n%s", rp::visible_text(argv[i]).c_str(),
                   kReportUsage.data());
      return 2;
    }
  }
  std::string error;
  if (whole_class) {
    // attempt is 0 unless the option was given, since smaller values are refused, so it serves as
    // a flag as well.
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
    // Damaged folders do not change the status on this way; class_view, by contrast, sets it to 1.
    return 0;
  }
  if (!class_folders.empty()) {
    // Without --class, several folders have a form in CSV alone, so the default format is refused
    // here too.
    if (format != "csv" || history || attempt) {
      std::fprintf(stderr, "trevanic report: a class of folders is reported with --format=csv only\n%s",
                   kReportUsage.data());
      return 2;
    }
    int status = 0;
    const std::string text = class_view(class_folders, status);
    if (!write_out(text, output, error)) return fail(error);
    // The rows of the readable folders have been written even when this is 1.
    return status;
  }
  if (folder.empty()) {
    folder = default_folder(error);
    // An empty result means that no folder was found, with the reason already in error.
    if (folder.empty()) return fail(error);
  }
  try {
    std::string text;
    long skipped = 0;
    // --history goes first: with both options given, the whole history is reported and the attempt
    // number is not used.
    if (history) {
      text = history_report(folder, format, skipped);
    } else if (attempt > 0) {
      std::size_t held = 0;
      const std::optional<history::Attempt> a = attempt_of(folder, attempt, held, skipped);
      if (!a)
        return fail("there is no attempt " + std::to_string(attempt) + " in " + (folder / history::kFileName).string() +
                    " (it holds " + std::to_string(held) + ")");
      std::vector<rp::PairAnswers> pairs = {{a->pair, a->answers}, {a->other_pair, a->other_answers}};
      // Keeps 6A first whichever pair the attempt was of: an attempt of 6B comes with 6A as its
      // other pair, and the two are swapped. The heading still names a->pair, the pair that was
      // taken.
      if (pairs[0].code != "6A") std::swap(pairs[0], pairs[1]);
      rp::Report r = rp::build(folder, pairs);
      r.heading = "Attempt " + std::to_string(attempt) + " of pair " + a->pair + ", kept " + a->time;
      r.student = rp::student_name(folder);
      // The history keeps an attempt when the next one begins: it was
      // taken by then.
      r.about =
          "Attempt " + std::to_string(attempt) + " (" + rp::pair_sections(a->pair) + "), taken on or before " + a->time;
      r.taken = a->time;
      if (a->time_factor != 1.0) {
        const std::string extended =
            ", taken with extended time (x" + rt::handover::time_factor_text(a->time_factor) + ")";
        r.heading += extended;
        r.about += extended;
      }
      text = format_of(r, format);
    } else {
      // A folder where no test was ever taken has no answer files: a note,
      // not an error.
      const bool none = rp::never_taken(folder);
      // For a folder without a test, read_answers is not called; both pairs go in with empty
      // answer lists, so the report still has its usual shape.
      rp::Report r = none ? rp::build(folder, {{"6A", {}}, {"6B", {}}}) : rp::build(folder, rp::read_answers(folder));
      r.never_taken = none;
      r.heading = "The answers now stored in " + folder.string();
      r.student = rp::student_name(folder);
      r.taken = rp::last_saved(folder);
      r.about = r.taken.empty() ? std::string() : "Taken " + r.taken + " (the answers as last saved)";
      // Each pair has its own stored factor, so one may have extended time and the other not. The
      // heading gets a line for each such pair, while about stays one line joined by semicolons.
      for (const test_two::Pair& p : test_two::kPairs)
        if (const double f = stored_time_factor(folder, p.code); f != 1.0) {
          const std::string extended = "Sections " + std::to_string(p.sections[0].number) + " and " +
                                       std::to_string(p.sections[1].number) + " were taken with extended time (x" +
                                       rt::handover::time_factor_text(f) + ")";
          r.heading += "\n" + extended;
          r.about += (r.about.empty() ? "" : "; ") + extended;
        }
      text = format_of(r, format);
    }
    if (!write_out(text, output, error)) return fail(error);
    // Comes after the report is written, so a failed write is the only message. For the answers
    // stored now skipped is still 0, and nothing is said.
    tell_skipped(folder, skipped);
  } catch (const rp::ReportError& e) {
    return fail(e.what());
  }
  return 0;
}

}  // namespace launcher
