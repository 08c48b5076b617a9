// The Esc wait as the terminal sets it (ESCDELAY, 50 ms by default), escape
// sequences split by a slow link, and the keys one program hands to the
// next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/keydecoder.h"
#include "runtime/keys.h"

namespace {

using rt::KeyDecoder;
using namespace std::chrono_literals;
using Time = KeyDecoder::Time;
using Ms = std::chrono::milliseconds;

const std::string kUnknown(2, '\0');
const std::string kEsc = "\x1b";
std::string ext(int scan) { return rt::key::extended(scan); }

// The terminal's decoder: the wait ESCDELAY gives, and the rest of a
// sequence cut off by it dropped for a while.
KeyDecoder terminal_decoder(Time wait) { return KeyDecoder(wait, KeyDecoder::kRestWait); }

void take_all(KeyDecoder& d, Time now, std::vector<std::string>& keys) {
  for (std::string k = d.next(now); !k.empty(); k = d.next(now)) keys.push_back(k);
}

// The bytes of a key in two parts, the second `gap` after the first, then
// the line quiet; the program asks for keys whenever it would.
std::vector<std::string> split(KeyDecoder d, const std::string& first, const std::string& second, Ms gap) {
  std::vector<std::string> keys;
  const Time t0{7s};
  d.feed(first, t0);
  take_all(d, t0, keys);
  // The poll wakes at the deadline when nothing comes before it.
  if (auto deadline = d.deadline(); deadline && *deadline <= t0 + gap) take_all(d, *deadline, keys);
  d.feed(second, t0 + gap);
  take_all(d, t0 + gap, keys);
  take_all(d, t0 + gap + 5s, keys);
  return keys;
}

TEST(EscapeTiming, SplitSequencesAroundTheWait) {
  struct Cut {
    const char* what;
    std::string first, second;
    std::string key;  // what the whole sequence is
    std::string cut;  // what the first part alone is taken for
  };
  // Each second part ends with an x typed after the key: it always comes.
  const Cut cuts[] = {
      {"up, after the ESC", "\x1b", "[Ax", ext(72), kEsc},
      {"up, after ESC [", "\x1b[", "Ax", ext(72), kUnknown},
      {"down in application mode, after ESC O", "\x1bO", "Bx", ext(80), kUnknown},
      {"Ctrl+left, inside its parameters", "\x1b[1;", "5Dx", ext(115), kUnknown},
      {"F12, inside its number", "\x1b[2", "4~x", ext(134), kUnknown},
  };
  for (Ms wait : {Ms{25}, Ms{50}, Ms{100}, Ms{200}}) {
    for (Ms gap : {Ms{0}, Ms{10}, Ms{24}, Ms{30}, Ms{49}, Ms{50}, Ms{51}, Ms{99}, Ms{100}, Ms{150}, Ms{200}}) {
      for (const Cut& c : cuts) {
        const auto keys = split(terminal_decoder(wait), c.first, c.second, gap);
        // Within the wait: the key. After it: what the start was taken for,
        // and never the rest of the sequence as keys of its own.
        const std::vector<std::string> want =
            gap < wait ? std::vector<std::string>{c.key, "x"} : std::vector<std::string>{c.cut, "x"};
        EXPECT_EQ(keys, want) << c.what << ", wait " << wait.count() << " ms, gap " << gap.count() << " ms";
      }
    }
  }
}

TEST(EscapeTiming, WhatComesLongAfterTheCutIsTypedAnew) {
  const Ms wait{50};
  const Ms late = wait + std::chrono::duration_cast<Ms>(KeyDecoder::kRestWait);
  EXPECT_EQ(split(terminal_decoder(wait), "\x1b", "[Ax", late - 1ms), (std::vector<std::string>{kEsc, "x"}));
  EXPECT_EQ(split(terminal_decoder(wait), "\x1b", "[Ax", late), (std::vector<std::string>{kEsc, "[", "A", "x"}));
  EXPECT_EQ(split(terminal_decoder(wait), "\x1b[", "Ax", late), (std::vector<std::string>{kUnknown, "A", "x"}));
  // After an Esc, a key that cannot continue a sequence is a key at once.
  EXPECT_EQ(split(terminal_decoder(wait), "\x1b", "y", wait + 10ms), (std::vector<std::string>{kEsc, "y"}));
}

TEST(EscapeTiming, LoneEscWaitsForTheDelay) {
  for (Ms wait : {Ms{0}, Ms{50}, Ms{300}}) {
    KeyDecoder d = terminal_decoder(wait);
    d.feed("\x1b", Time{1s});
    EXPECT_EQ(d.deadline(), Time{1s} + wait);
    if (wait > Ms{0}) {
      EXPECT_EQ(d.next(Time{1s} + wait - 1ms), "") << wait.count();
    }
    EXPECT_EQ(d.next(Time{1s} + wait), kEsc) << wait.count();
  }
}

TEST(EscapeTiming, EscDelayIsReadAsNcursesReadsIt) {
  struct Case {
    const char* value;
    Ms wait;
  };
  const Case cases[] = {
      {nullptr, Ms{50}},  {"", Ms{50}},         {"0", Ms{0}},      {"25", Ms{25}},     {"100", Ms{100}},
      {"00200", Ms{200}}, {"10000", Ms{10000}}, {"10001", Ms{50}}, {"999999", Ms{50}}, {"-5", Ms{50}},
      {"12ms", Ms{50}},   {" 25", Ms{50}},      {"2.5", Ms{50}},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyDecoder::esc_delay(c.value), c.wait) << (c.value ? c.value : "(unset)");
  EXPECT_EQ(KeyDecoder::kEscDelay, Ms{50});
}

TEST(KeyHandOver, KeysAndWaitingBytesReachTheNextDecoderInOrder) {
  KeyDecoder before = terminal_decoder(50ms);
  before.feed("ab\x1b[Ac\x1b[", Time{3s});
  EXPECT_EQ(before.next(Time{3s}), "a");
  const std::string text = before.hand_over();
  ASSERT_FALSE(text.empty());
  for (char c : text) EXPECT_TRUE(c > ' ' && c < 0x7f) << "printable, for the environment: " << text;

  KeyDecoder after = terminal_decoder(50ms);
  after.take_over(text, Time{1s});
  // Read by the next program after the hand-over: behind what was handed.
  after.feed("B", Time{1s} + 10ms);
  std::vector<std::string> keys;
  take_all(after, Time{1s} + 10ms, keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"b", ext(72), "c", ext(80)}));
}

TEST(KeyHandOver, NothingToHandOverAndBrokenTextsGiveNoKeys) {
  KeyDecoder empty;
  EXPECT_EQ(empty.hand_over(), "");
  for (const char* text : {"", "61", "61/", "61//", "61//9", "6/1b/0", "zz//0", "6161//0", "61/1/0", "61/1b/0x"}) {
    KeyDecoder d;
    d.take_over(text, Time{1s});
    EXPECT_EQ(d.next(Time{5s}), "") << text;
    EXPECT_FALSE(d.deadline()) << text;
  }
  // Character 0 with its scan code is one key.
  KeyDecoder d;
  d.take_over("0048.0d//0", Time{1s});
  EXPECT_EQ(d.next(Time{1s}), ext(72));
  EXPECT_EQ(d.next(Time{1s}), "\r");
}

TEST(KeyHandOver, TheRestOfACutSequenceStaysDroppedAfterTheHandOver) {
  KeyDecoder before = terminal_decoder(50ms);
  before.feed("\x1b[", Time{1s});
  EXPECT_EQ(before.next(Time{2s}), kUnknown);
  KeyDecoder after = terminal_decoder(50ms);
  after.take_over(before.hand_over(), Time{1s});
  after.feed("Ax", Time{1s} + 100ms);
  EXPECT_EQ(after.next(Time{1s} + 100ms), "x");
}

}  // namespace
