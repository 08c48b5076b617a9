// The one key wait of every screen. A screen describes what it waits for
// (its key table, whether it saves first, its clock, its quit dialog) and
// gets back what the wait saw; the rules every wait keeps stand here once:
// the screen is sent and the answers saved before the wait first blocks,
// letters come as capitals where Caps Lock is forced, the clock row is kept
// fresh and ends the wait when the time is up, a key outside the table is
// refused, and Esc opens the quit dialog.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "keymap.h"
#include "keys.h"
#include "system.h"

namespace rt {

template <typename Action>
struct Wait {
  // The keys the wait takes. Empty: every key is taken, with no action.
  std::span<const KeyBinding<Action>> keys = {};
  // Letters as capitals: the question and analysis screens force Caps Lock.
  bool caps_lock = false;
  // Runs once, after the screen has been sent and before the wait first
  // blocks: the test module saves its answers here.
  std::function<void()> save_first = nullptr;
  // Runs at every wake with nothing else to do and with every key: keeps
  // what the clock shows current; false when the time is up, which ends the
  // wait (a key of that same wake is dropped).
  std::function<bool()> clock = nullptr;
  // Esc opens this dialog (true for Y) instead of being taken as a key.
  std::function<bool()> quit_dialog = nullptr;
  // Runs when a key has been taken (with its action), before the quit
  // dialog: a screen that shows its keys on row 25 clears them here.
  std::function<void(const std::optional<Action>&)> taken = nullptr;
  // The tone of a key outside the table.
  std::function<void()> refuse = nullptr;
};

template <typename Action>
struct Waited {
  enum Kind {
    kKey,       // a key of the table (or any key, with no table)
    kDeclined,  // Esc, and the quit dialog was answered N
    kQuit,      // Esc, and the quit dialog was answered Y
    kTimeUp,    // the clock ran out
  };
  Kind kind = kKey;
  std::string key;
  std::optional<Action> action;  // kKey with a table: what the key means
};

// Waits, a tick at a time, until the wait has something to return.
template <typename Action>
Waited<Action> wait(System& sys, const Wait<Action>& w) {
  using Result = Waited<Action>;
  if (w.save_first) {
    sys.present();
    w.save_first();
  }
  for (;;) {
    if (w.caps_lock) sys.force_caps_lock();
    std::string k = sys.poll_key();
    if (w.clock && !w.clock()) return {Result::kTimeUp, {}, std::nullopt};
    if (k.empty()) continue;
    std::optional<Action> action;
    if (!w.keys.empty()) {
      action = action_for(w.keys, k);
      const bool escape = w.quit_dialog && k == key::kEscKey;
      if (!action && !escape) {
        if (w.refuse) w.refuse();
        continue;
      }
    }
    if (w.taken) w.taken(action);
    if (w.quit_dialog && k == key::kEscKey) return {w.quit_dialog() ? Result::kQuit : Result::kDeclined, k, action};
    return {Result::kKey, std::move(k), action};
  }
}

}  // namespace rt
