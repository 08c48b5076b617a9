#include "launcher/report.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "review/report.h"

namespace launcher {

namespace {

namespace fs = std::filesystem;
namespace rp = review::report;

constexpr std::string_view kReportUsage =
    "Usage: trevanic report [--dir DIR] [--format=text|html|csv|json] [-o FILE]\n"
    "       trevanic report [--dir DIR] --history [--format=...] [-o FILE]\n"
    "       trevanic report [--dir DIR] --attempt N [--format=...] [-o FILE]\n"
    "       trevanic report --format=csv DIR...\n";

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

}  // namespace

int report_command(int argc, char** argv, fs::path folder,
                   const std::function<fs::path(std::string&)>& default_folder) {
  std::string format = "text", output;
  std::vector<fs::path> class_folders;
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
  (void)class_folders;
  std::string error;
  if (folder.empty()) {
    folder = default_folder(error);
    if (folder.empty()) return fail(error);
  }
  try {
    rp::Report r = rp::build(folder, rp::read_answers(folder));
    r.heading = "The answers now stored in " + folder.string();
    const std::string text = format == "html"   ? rp::as_html(r)
                             : format == "csv"  ? rp::as_csv(r)
                             : format == "json" ? rp::as_json(r)
                                                : rp::as_text(r);
    if (!write_out(text, output, error)) return fail(error);
  } catch (const rp::ReportError& e) {
    return fail(e.what());
  }
  return 0;
}

}  // namespace launcher
