#include "testtwo/answer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/file_kind.h"
#include "runtime/files.h"
#include "runtime/own_links.h"
#include "testtwo/pairs.h"

namespace testtwo::answer_file {

namespace {

using rt::kind_of;

bool valid_record(const std::string& record) {
  return record == "-" || record == "P" || (record.size() == 1 && record[0] >= 'A' && record[0] <= 'E');
}

// A record as it may be shown on a terminal: no control bytes, not long.
std::string shown(const std::string& record) {
  constexpr std::size_t kMost = 16;
  std::string out;
  for (std::size_t i = 0; i < record.size() && i < kMost; ++i) {
    const auto c = static_cast<unsigned char>(record[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (record.size() > kMost) out += "...";
  return out;
}

// Splits the bytes into records as the programs read them: a line ends at
// CR LF, LF or a lone CR; a last line without an end counts; leading and
// trailing blanks are not part of the record.
class Lines {
 public:
  Lines(int questions, bool check_records) : questions_(questions), check_(check_records) {}

  // False once the file has told all there is to know.
  bool feed(const char* data, std::size_t n, Finding& f) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = data[i];
      if (after_cr_) {
        after_cr_ = false;
        if (c == '\n') continue;
      }
      if (c == '\r' || c == '\n') {
        after_cr_ = c == '\r';
        if (!end_line(f)) return false;
        continue;
      }
      open_line_ = true;
      // A read keeps the first kMaxLine bytes of a line: a comma past them
      // is never read.
      if (c == ',' && kept_ < rt::FileTable::kMaxLine) ++commas_;
      ++kept_;
      if (record_.size() < 64) record_ += c;
    }
    return true;
  }

  void finish(Finding& f) {
    if (open_line_ && !end_line(f)) return;
    if (lines_ > 0 && lines_ < questions_) {
      f.fault = Fault::kShort;
      f.lines = lines_;
    }
  }

 private:
  bool end_line(Finding& f) {
    ++lines_;
    open_line_ = false;
    const int commas = commas_;
    commas_ = 0;
    kept_ = 0;
    std::string record = std::move(record_);
    record_.clear();
    if (check_) {
      record = answer_record(record);
      if (!valid_record(record)) {
        f.fault = Fault::kBadRecord;
        f.lines = lines_;
        f.detail = shown(record);
        return false;
      }
    } else if (commas > 0) {
      f.fault = Fault::kSplitLine;
      f.lines = lines_;
      f.records = commas + 1;
      f.detail = shown(answer_record(record));
      return false;
    }
    // Lines past the last question are never read.
    return lines_ < questions_;
  }

  int questions_;
  bool check_;
  int lines_ = 0;
  bool open_line_ = false;
  bool after_cr_ = false;
  std::size_t kept_ = 0;  // bytes of the open line
  int commas_ = 0;        // commas among the bytes a read keeps
  std::string record_;
};

}  // namespace

std::string reason(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string Finding::describe() const {
  switch (fault) {
    case Fault::kNone:
      return "";
    case Fault::kMissing:
      return "is missing";
    case Fault::kNotAFile:
      return "is " + detail + ", not a file";
    case Fault::kUnreadable:
      return "cannot be read (" + detail + ")";
    case Fault::kShort:
      return "has " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " of " + std::to_string(questions);
    case Fault::kBadRecord:
      return "has \"" + detail + "\" on line " + std::to_string(lines) + ", not -, P or A-E";
    case Fault::kForeignLink:
      return "is a link owned by another user";
    case Fault::kSplitLine:
      return "has " + std::to_string(records) + " answers on line " + std::to_string(lines) + " (\"" + detail + "\")";
  }
  return "";
}

std::optional<std::string> not_a_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  return kind_of(st.st_mode);
}

Finding inspect(const std::filesystem::path& path, int questions, bool check_records) {
  Finding f;
  f.questions = questions;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    f.fault = errno == ENOENT ? Fault::kMissing : Fault::kUnreadable;
    if (errno != ENOENT) f.detail = reason(errno);
    return f;
  }
  const rt::own_links::Followed end = rt::own_links::follow(path);
  if (end.kind == rt::own_links::Followed::kForeign) {
    f.fault = Fault::kForeignLink;
    return f;
  }
  if (::stat(path.c_str(), &st) != 0) {
    f.fault = Fault::kUnreadable;
    f.detail = errno == ENOENT ? "a link to a file that is not there" : reason(errno);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    f.fault = Fault::kNotAFile;
    f.detail = kind_of(st.st_mode);
    return f;
  }
  // Without blocking, for the file may have been swapped since the look;
  // and at the end of the links looked at, following no new one.
  const int fd = ::open(end.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    f.fault = Fault::kUnreadable;
    f.detail = reason(errno);
    return f;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    f.fault = Fault::kNotAFile;
    f.detail = kind_of(st.st_mode);
    return f;
  }
  Lines lines(questions, check_records);
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.fault = Fault::kUnreadable;
      f.detail = reason(errno);
      break;
    }
    if (n == 0) {
      lines.finish(f);
      break;
    }
    if (!lines.feed(buf, static_cast<std::size_t>(n), f)) break;
  }
  ::close(fd);
  return f;
}

std::string fresh(int questions) {
  std::string out;
  for (int i = 0; i < questions; ++i) out += "-\r\n";
  return out;
}

}  // namespace testtwo::answer_file
