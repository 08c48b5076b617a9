// What the test module's key waits are told and what they return: the
// meanings of the question screen's keys, the events of a wait, the Y/N
// prompts and the description of a wait.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/keymap.h"

namespace exam {

// What the keys of the question screen mean; each wait has a table of them.
enum class Command {
  kLetter,        // A-E or P, in either case
  kDigit,         // the first digit of a question number
  kNextQuestion,  // Enter
  kLastPassed,    // left arrow
  kNextPassed,    // right arrow
  kLeaveSection,  // up arrow
  kQuitDialog,    // Esc
  kDirections,    // F1 or R: the block's directions pages again
  kMark,          // M: marks the question for review, or unmarks it
  kStrike,        // X, then a letter: strikes that choice out, or restores it
  kOverview,      // O: the section's questions and their states
  kTimer,         // T: hides or shows the minutes and the time bar's arrows (Testing Mode)
};

// What a key wait saw. A wait that knows Esc runs the quit dialog itself;
// its caller learns only how the dialog was answered.
struct Event {
  enum Kind {
    kKey,       // a key; in a clocked wait, one that its table gives a meaning
    kDeclined,  // Esc, and the quit dialog was answered N
    kQuit,      // Esc, and the quit dialog was answered Y: the run ends
    kTimeUp,    // a clocked wait in Testing Mode: the section's time ran out
    kNumber,    // a question number was typed (after answering, or on the overview)
  };
  Kind kind = kKey;
  std::string key;                     // kKey; letters as capitals in a clocked wait
  Command command = Command::kLetter;  // kKey of a clocked wait
  int number = 0;                      // kNumber: the in-section number as typed

  static Event of(Kind kind) {
    Event e;
    e.kind = kind;
    return e;
  }
  static Event pressed(std::string key, Command command = Command::kLetter) {
    Event e;
    e.key = std::move(key);
    e.command = command;
    return e;
  }
  static Event quit_dialog_answered(bool confirmed) { return of(confirmed ? kQuit : kDeclined); }
  static Event typed(int number) {
    Event e;
    e.kind = kNumber;
    e.number = number;
    return e;
  }
};

// A Y/N question on the prompt row.
struct Prompt {
  std::string_view question;
  bool default_yes = false;  // Enter answers Y
  // Row 24 blanked first (the section-end prompts).
  bool blank_row = false;
  // Rows 23 and 24 blanked after a declined quit dialog.
  bool clear_after_escape = false;
};
inline constexpr Prompt kTryAgain{.question = "Try this question again [Y/N]? ", .clear_after_escape = true};
inline constexpr Prompt kLeaveSection{.question = "Leave this section [Y/N]? ", .blank_row = true};
inline constexpr Prompt kNextSection{.question = "Go to next section [Y/N]? ", .default_yes = true, .blank_row = true};

// What a key wait of the module waits for.
struct WaitFor {
  // The keys it takes; empty: any key, each caller refuses what it does not
  // accept.
  std::span<const rt::KeyBinding<Command>> keys = {};
  // Row 2 of the question screen kept fresh, and in Testing Mode the end
  // of the section's time.
  bool clock = false;
  // The answers saved (after the screen is sent) before it first waits.
  bool save_first = true;
  // Esc opens the quit dialog.
  bool quit_dialog = true;
  // Runs when a key of the table has been taken, before the quit dialog.
  std::function<void(const std::optional<Command>&)> taken = nullptr;
};

}  // namespace exam
