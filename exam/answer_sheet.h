// The answer sheet of one run of the test module: the answers stored for
// each question of the pair, the first attempts of Learning Mode, the
// letters tried, the questions marked for review and the choices struck
// out, and what the answer file does not hold yet. Marks and strikes are
// the run's only: the answer file never holds them. It loads and
// saves the answer file "T" + pair code (one record per question, in
// pair-wide order: "-" not answered, "P" passed, or the capital letter
// given) and keeps the history of attempts. An attempt is one sitting of
// the pair: a run that goes on with the stored answers continues it and
// keeps nothing; the stored answers go to the history only before a new
// attempt replaces them (an erase, or Learning Mode over timed answers).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/system.h"
#include "testtwo/history.h"
#include "testtwo/pairs.h"

namespace exam {

// Letter code of an answer letter: A-E are 1-5, P is 16.
inline int letter_code(unsigned char c) { return static_cast<int>(c) - 64; }

class AnswerSheet {
 public:
  AnswerSheet(rt::System& sys, const testtwo::PairData& pair);

  // The answer file's name, "T6A".
  const std::string& file() const { return file_; }

  // Reads the answer file. An empty file loads nothing: the stored answers
  // keep what they held.
  void load();
  // Writes every record.
  void save();
  // Makes sure the answer file can be saved (its folder takes the temporary
  // file of a save); nothing is written.
  void check_saving();
  // The history keeps the stored answers before a new attempt replaces
  // them (an erase, Learning Mode over timed answers); the new attempt may
  // begin only when it did.
  testtwo::history::Kept keep_for_new_attempt();
  // Every record is "-" and saved; the run starts afresh. Only after
  // keep_for_new_attempt() has succeeded.
  void erase(const std::function<void()>& click);
  // What keeps the history from holding this folder's attempts, for the
  // module menu: the last keep that failed, else what a look at the file
  // finds (kKept when nothing is wrong).
  testtwo::history::Kept history_state() const;

  // Whether the stored answers may be written: only once a Load has
  // finished, and never from inside a failing Save.
  bool may_save() const { return loaded_ && !saving_ && !practice_; }
  bool loaded() const { return loaded_; }
  bool saving() const { return saving_; }
  // A record changed that the file does not hold yet.
  bool unsaved() const { return unsaved_; }
  bool answers_exist() const;
  // A question answered or passed: something a new attempt would replace.
  bool holds_answers() const;

  // The stored answer of q: "" (nothing loaded), "-", "P" or a letter.
  const std::string& stored(int q) const { return stored_[q]; }
  // A passed or unanswered question, for the arrows' searches.
  bool passed(int q) const { return stored_[q] == "P" || stored_[q] == "-"; }
  // The record Save writes for question q.
  const std::string& saved_record(int q) const;

  // Records letter as q's answer; `first_of_learning` keeps it as the
  // first attempt that Learning Mode saves. The old answer and the new one
  // count as tried.
  void record(int q, const std::string& letter, bool first_of_learning);
  bool tried(int q, int code) const { return code >= 1 && code <= 16 && tried_[q][code]; }
  // A new mode chosen: no letter counts as tried, no first attempt stands.
  void forget_tries();

  // Marked for review: the arrows of the after-answer wait stop there too.
  bool marked(int q) const { return marked_[q]; }
  void toggle_mark(int q) { marked_[q] = !marked_[q]; }
  // Choice c (1-5 for A-E) of q struck out.
  bool struck(int q, int c) const { return c >= 1 && c <= 5 && struck_[q][c]; }
  void toggle_strike(int q, int c) {
    if (c >= 1 && c <= 5) struck_[q][c] = !struck_[q][c];
  }
  void forget_first_attempts();
  // A practice run: every question not answered, nothing loaded, and
  // nothing ever saved, checked or erased (may_save() stays false).
  void start_practice();

  // The extended-time factor the loaded answers were given with (the clock
  // file's): the history keeps it with them.
  void set_time_factor_of_answers(double factor) { answers_time_factor_ = factor; }

 private:
  void mark_tried(int q, int code) {
    if ((code >= 1 && code <= 5) || code == 16) tried_[q][code] = true;
  }

  rt::System& sys_;
  const testtwo::PairData& pair_;
  const std::string file_;
  // Per question, indexed by the pair-wide number (entry 0 unused).
  std::vector<std::string> stored_;
  std::vector<std::string> first_attempt_;
  std::vector<std::array<bool, 17>> tried_;
  std::vector<bool> marked_;
  std::vector<std::array<bool, 6>> struck_;
  bool loaded_ = false;
  bool practice_ = false;
  bool saving_ = false;
  bool unsaved_ = false;
  testtwo::history::Kept last_kept_;  // the last keep's outcome
  double answers_time_factor_ = 1.0;
};

}  // namespace exam
