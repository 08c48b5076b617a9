// The section clock beyond row 2: a timed section that survives a pause
// (its time left kept in the clock file "T6A.CLK" and taken up again at the
// next start), the warning at five minutes left, and the notices on row 25.
#include <cmath>
#include <filesystem>
#include <system_error>

#include "exam/steps.h"

namespace exam {

namespace {

std::string minutes_text(float minutes) {
  const int n = static_cast<int>(minutes);
  return std::to_string(n) + (n == 1 ? " minute" : " minutes");
}

}  // namespace

void Module::start_section_clock() {
  const double limit = clock_.limit();
  double used = 0;
  if (const auto kept = clock_state_.seconds_left.find(section_); kept != clock_state_.seconds_left.end()) {
    // More than the section has (a run of another factor kept it) is cut to
    // what it has.
    used = limit - std::min(static_cast<double>(kept->second), limit);
    notice_due_ = "Resumed: " + minutes_text(minutes_at(used)) + " left";
  }
  clock_.take_used(used);
  // A section resumed with less than the warning's time has had its warning.
  warned_ = limit - used <= kWarningSeconds;
  kept_minute_ = static_cast<long>(std::floor(used / 60.0));
}

void Module::section_tick(double elapsed) {
  if (mode_ != Mode::kTesting) return;
  if (!notice_due_.empty()) {
    show_notice(notice_due_);
    notice_due_.clear();
  }
  if (!warned_ && clock_.limit() - elapsed <= kWarningSeconds) {
    warned_ = true;
    show_notice(minutes_text(static_cast<float>(kWarningSeconds / 60.0)) + " left in this section");
    sys_.tone(800, 2);
  }
  if (notice_covers_ && now() >= notice_until_) end_notice();
  // Kept each minute, so that a crash loses at most a minute of it.
  if (const auto minute = static_cast<long>(std::floor(elapsed / 60.0)); minute != kept_minute_) {
    kept_minute_ = minute;
    sys_.present();
    const int screens = error_screens_;
    const rt::Screen shown = sys_.screen();
    note_time_left();
    save_clock_file();
    if (error_screens_ != screens) rt::restore_screen(sys_, shown);
  }
}

void Module::show_notice(const std::string& text) {
  if (!notice_covers_) {
    std::array<rt::Cell, rt::kCols> row{};
    for (int c = 1; c <= rt::kCols; ++c) row[static_cast<std::size_t>(c - 1)] = sys_.screen().cell(25, c);
    notice_covers_ = row;
  }
  const rt::Screen& s = sys_.screen();
  const int row = s.cursor_row(), col = s.cursor_col();
  normal_colour(sys_);
  print_at(sys_, 25, 1, std::string(rt::kCols, ' '));
  sys_.locate(25, 2);
  highlight_colour(sys_);
  sys_.print(text.substr(0, rt::kCols - 2));
  normal_colour(sys_);
  sys_.locate(row, std::min(col, rt::kCols));
  notice_until_ = now() + kNoticeSeconds;
}

void Module::end_notice() {
  if (!notice_covers_) return;
  const rt::Screen& s = sys_.screen();
  const int row = s.cursor_row(), col = s.cursor_col();
  for (int c = 1; c <= rt::kCols; ++c) {
    const rt::Cell& cell = (*notice_covers_)[static_cast<std::size_t>(c - 1)];
    sys_.locate(25, c);
    sys_.color(cell.fg + (cell.blink ? rt::kBlink : 0), cell.bg);
    sys_.print(std::string(1, static_cast<char>(cell.ch)));
  }
  normal_colour(sys_);
  sys_.locate(row, std::min(col, rt::kCols));
  notice_covers_.reset();
}

void Module::end_notice_unseen() {
  notice_covers_.reset();
  notice_due_.clear();
}

void Module::read_clock_file() {
  clock_state_ = {};
  clock_on_disk_.reset();
  const std::string name = testtwo::clock_file::name_of(pair_.code);
  // Never through a link, never anything but a regular file: what else
  // stands under the name reads as no saved time.
  std::error_code ec;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(sys_.folder() / name, ec))) {
    sys_.open(1, name, rt::FileMode::kInput, rt::Links::kNoFollow);
    std::vector<std::string> lines;
    while (lines.size() <= testtwo::clock_file::kMostLines && !sys_.at_end(1)) lines.push_back(sys_.read_line(1));
    sys_.close(1);
    if (auto state = testtwo::clock_file::parse(lines, {pair_.first_section, pair_.second_section})) {
      clock_state_ = *state;
      clock_on_disk_ = *state;
    }
  }
  sheet_.set_time_factor_of_answers(clock_state_.time_factor);
}

void Module::note_time_left() {
  if (mode_ != Mode::kTesting || !clock_.running()) return;
  const double left = std::floor(clock_.limit() - clock_.elapsed());
  if (left >= 1) {
    clock_state_.seconds_left[section_] =
        static_cast<int>(std::min(left, static_cast<double>(testtwo::clock_file::kMostSeconds)));
  } else {
    clock_state_.seconds_left.erase(section_);
  }
}

void Module::save_clock_file() {
  // Nothing is written from an error screen or from inside a failing save,
  // nor before the answers were loaded.
  if (in_error_screen_ || !may_save() || clock_saving_) return;
  if (clock_on_disk_ == clock_state_) return;
  // No file, or one that is not ours to read: nothing to say means nothing
  // to write.
  if (!clock_on_disk_ && clock_state_ == testtwo::clock_file::State{}) return;
  const std::string name = testtwo::clock_file::name_of(pair_.code);
  // A folder (or a pipe, a device) under the name is left alone; a link is
  // replaced by the file, never written through.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(sys_.folder() / name, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) && !std::filesystem::is_symlink(st)) return;
  clock_saving_ = true;
  sys_.open(1, name, rt::FileMode::kOutput, rt::Links::kNoFollow);
  for (const std::string& line : testtwo::clock_file::lines_of(clock_state_)) sys_.write_line(1, line);
  sys_.close(1);
  clock_saving_ = false;
  clock_on_disk_ = clock_state_;
}

}  // namespace exam
