/*
 * Feeds raw terminal bytes to a KeyDecoder under invented times and compares the keys that come
 * out, so the tests neither sleep nor need a terminal. Bytes go in through feed() with their
 * arrival time, keys come out of next() one per call until it returns an empty string, and
 * deadline() tells when an unfinished start will be settled. The tables of sequences go through
 * decode(), which delivers everything at once; the later tests drive the decoder by hand where
 * timing, order or dropping matters. The times given to one decoder never run backwards.
 */
#include "runtime/keydecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/keys.h"

namespace {

using rt::KeyDecoder;
using namespace std::chrono_literals;
using Time = KeyDecoder::Time;

// The refused key is two zero bytes, so it differs from the empty string that means no key. It is
// built by count because a "\0\0" literal would end at its first zero.
const std::string kUnknown(2, '\0');
std::string ext(int scan) { return rt::key::extended(scan); }

// Every key the bytes give when they all arrive at once and the line then
// stays quiet.
std::vector<std::string> decode(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes, Time{0});
  std::vector<std::string> keys;
  // The pass at 0 s takes the keys that are complete, the one at 1 s what had to wait. "\x1b[1;5"
  // gives nothing in the first and one kUnknown in the second.
  for (Time t : {Time{0}, Time{1s}})
    for (std::string k = d.next(t); !k.empty(); k = d.next(t)) keys.push_back(k);
  return keys;
}

// The bytes are a std::string rather than a C string so that a case can hold a zero byte, as
// Ctrl+@ does. The keys are listed in the order they must come.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<std::string> keys;
};

class Sequences : public ::testing::TestWithParam<Case> {};

TEST_P(Sequences, GiveTheirKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Ordinary, Sequences,
                         ::testing::Values(Case{"letters", "aZ5", {"a", "Z", "5"}}, Case{"CR is Enter", "\r", {"\r"}},
                                           Case{"LF is Enter", "\n", {"\r"}}, Case{"DEL is Backspace", "\x7f", {"\b"}},
                                           Case{"BS is Backspace", "\b", {"\b"}}, Case{"Tab", "\t", {"\t"}},
                                           Case{"control character", "\x01", {"\x01"}},
                                           Case{"Ctrl+@ as on the PC", std::string(1, '\0'), {ext(3)}}));

// The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4: 5 is Ctrl, and 7 is Ctrl+Alt, which
// is refused. Shift alone changes nothing on an arrow, so Shift+up gives 72 like plain up.
INSTANTIATE_TEST_SUITE_P(
    Arrows, Sequences,
    ::testing::Values(Case{"CSI up", "\x1b[A", {ext(72)}}, Case{"CSI down", "\x1b[B", {ext(80)}},
                      Case{"CSI right", "\x1b[C", {ext(77)}}, Case{"CSI left", "\x1b[D", {ext(75)}},
                      Case{"SS3 up (application mode)", "\x1bOA", {ext(72)}}, Case{"SS3 left", "\x1bOD", {ext(75)}},
                      Case{"Shift+up is up", "\x1b[1;2A", {ext(72)}}, Case{"Ctrl+left", "\x1b[1;5D", {ext(115)}},
                      Case{"Alt+down", "\x1b[1;3B", {ext(160)}}, Case{"rxvt Shift+up", "\x1b[a", {ext(72)}},
                      Case{"rxvt Ctrl+right", "\x1bOc", {ext(116)}},
                      Case{"Ctrl+Alt+up has no PC key", "\x1b[1;7A", {kUnknown}}));

// Terminals disagree on these keys, and the spellings must meet in one code: Home arrives as ESC [
// H, ESC O H, ESC [ 1 ~ or ESC [ 7 ~ and is 71 each time. rxvt marks Ctrl and Shift by the final
// byte, ^ or $, in place of a parameter.
INSTANTIATE_TEST_SUITE_P(
    Editing, Sequences,
    ::testing::Values(Case{"xterm Home", "\x1b[H", {ext(71)}}, Case{"xterm End", "\x1b[F", {ext(79)}},
                      Case{"SS3 Home", "\x1bOH", {ext(71)}}, Case{"SS3 End", "\x1bOF", {ext(79)}},
                      Case{"vt220 Home", "\x1b[1~", {ext(71)}}, Case{"vt220 End", "\x1b[4~", {ext(79)}},
                      Case{"rxvt Home", "\x1b[7~", {ext(71)}}, Case{"rxvt End", "\x1b[8~", {ext(79)}},
                      Case{"Insert", "\x1b[2~", {ext(82)}}, Case{"Delete", "\x1b[3~", {ext(83)}},
                      Case{"Page Up", "\x1b[5~", {ext(73)}}, Case{"Page Down", "\x1b[6~", {ext(81)}},
                      Case{"Ctrl+Delete", "\x1b[3;5~", {ext(147)}}, Case{"rxvt Ctrl+Page Up", "\x1b[5^", {ext(132)}},
                      Case{"rxvt Shift+Insert", "\x1b[2$", {ext(82)}}, Case{"Shift+Tab", "\x1b[Z", {ext(15)}}));

// The vt220 numbers have gaps, so they cannot be turned into keys by one subtraction: 15 is F5 but
// 17 is F6. The Linux console puts a second [ before its letter, and the A of ESC [ [ A must then
// be F1, not up.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, Sequences,
    ::testing::Values(Case{"xterm F1", "\x1bOP", {ext(59)}}, Case{"xterm F4", "\x1bOS", {ext(62)}},
                      Case{"vt220 F1", "\x1b[11~", {ext(59)}}, Case{"vt220 F5", "\x1b[15~", {ext(63)}},
                      Case{"F6", "\x1b[17~", {ext(64)}}, Case{"F10", "\x1b[21~", {ext(68)}},
                      Case{"Linux console F1", "\x1b[[A", {ext(59)}}, Case{"Linux console F5", "\x1b[[E", {ext(63)}},
                      Case{"Shift+F1", "\x1b[1;2P", {ext(84)}}, Case{"Ctrl+F10", "\x1b[21;5~", {ext(103)}},
                      Case{"old xterm Shift+F2", "\x1bO2Q", {ext(85)}}, Case{"F12", "\x1b[24~", {ext(134)}}));

// In these cases the key is the final byte less 0x40: w is 0x77 and gives 0x37, the digit 7; M is
// 0x4D and gives 0x0D, Enter.
INSTANTIATE_TEST_SUITE_P(Keypad, Sequences,
                         ::testing::Values(Case{"keypad Enter", "\x1bOM", {"\r"}}, Case{"keypad 7", "\x1bOw", {"7"}},
                                           Case{"keypad minus", "\x1bOm", {"-"}}));

// What no program knows is one refused key, whatever its length; its bytes
// never come out as keys of their own.
INSTANTIATE_TEST_SUITE_P(
    Unknown, Sequences,
    ::testing::Values(
        Case{"unknown final", "\x1b[5z", {kUnknown}}, Case{"unknown number", "\x1b[99~", {kUnknown}},
        Case{"cursor position report", "\x1b[12;40R", {kUnknown}}, Case{"private parameters", "\x1b[?1;2c", {kUnknown}},
        Case{"SGR mouse report", "\x1b[<0;12;5M", {kUnknown}}, Case{"X10 mouse report", "\x1b[M !!", {kUnknown}},
        Case{"X10 mouse with high bytes", "\x1b[M\xe0\xff\xfe", {kUnknown}},
        Case{"OSC answer ended by BEL", "\x1b]11;rgb:0000/0000/0000\a", {kUnknown}},
        Case{"OSC answer ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", {kUnknown}},
        Case{"DCS answer", "\x1bP1$r0m\x1b\\", {kUnknown}},
        Case{"Alt+letter",
             "\x1b"
             "a",
             {kUnknown}},
        Case{"two-byte UTF-8", "\xc3\xa9", {kUnknown}}, Case{"three-byte UTF-8", "\xe2\x82\xac", {kUnknown}},
        Case{"four-byte UTF-8", "\xf0\x9f\x98\x80", {kUnknown}}, Case{"stray continuation byte", "\x80", {kUnknown}},
        Case{"broken UTF-8 then a letter",
             "\xe2\x82"
             "a",
             {kUnknown, "a"}},
        Case{"sequence broken by a control", "\x1b[1\r", {kUnknown, "\r"}},
        Case{"incomplete at the end", "\x1b[1;5", {kUnknown}}));

// The paste markers ESC [ 200 ~ and ESC [ 201 ~ give no key themselves, not even a refused one,
// while the text between them comes out as if typed.
INSTANTIATE_TEST_SUITE_P(
    Mixed, Sequences,
    ::testing::Values(Case{"keys around a sequence", "a\x1b[Ab", {"a", ext(72), "b"}},
                      Case{"two sequences", "\x1b[A\x1bOB", {ext(72), ext(80)}},
                      Case{"Esc before a sequence", "\x1b\x1b[A", {"\x1b", ext(72)}},
                      Case{"a UTF-8 letter among ASCII", "x\xc3\xa9y", {"x", kUnknown, "y"}},
                      Case{"bracketed paste", "\x1b[200~ab\r\x1b[201~", {"a", "b", "\r"}},
                      Case{"pasted UTF-8", "\x1b[200~\xc3\xa9t\xc3\xa9\x1b[201~", {kUnknown, "t", kUnknown}}));

// The wait includes its last moment: an Esc fed at 1 s is still held at 1.024 s and is a key at
// exactly 1.025 s. Asking too early must not move the deadline, and once the key is taken no
// deadline remains.
TEST(KeyDecoder, LoneEscWaitsTwentyFiveMilliseconds) {
  KeyDecoder d;
  d.feed("\x1b", Time{1s});
  EXPECT_EQ(d.next(Time{1s} + 24ms), "");
  EXPECT_EQ(d.deadline(), Time{1s} + 25ms);
  EXPECT_EQ(d.next(Time{1s} + 25ms), "\x1b");
  EXPECT_EQ(d.next(Time{2s}), "");
  EXPECT_FALSE(d.deadline());
}

TEST(KeyDecoder, SplitSequenceJoinsWithinTheWait) {
  struct Split {
    std::string first, second;
    std::chrono::milliseconds gap;
    std::vector<std::string> keys;
  };
  const Split cases[] = {
      {"\x1b", "[A", 24ms, {ext(72)}},
      {"\x1b[", "A", 10ms, {ext(72)}},
      {"\x1b[2", "1~", 20ms, {ext(68)}},
      {"\xe2", "\x82\xac", 5ms, {kUnknown}},
      // Too late: what waited is taken as it was, the rest stands alone.
      {"\x1b", "[A", 25ms, {"\x1b", "[", "A"}},
      {"\x1b[", "A", 30ms, {kUnknown, "A"}},
  };
  // next() is not called between the two parts, so an expired start has to be recognised from the
  // time given with the second part. With a gap of 25 ms the Esc must still come out alone, though
  // "[A" is already there when next() is called again.
  for (const Split& c : cases) {
    KeyDecoder d;
    Time t0{5s};
    d.feed(c.first, t0);
    std::vector<std::string> keys;
    for (std::string k = d.next(t0); !k.empty(); k = d.next(t0)) keys.push_back(k);
    Time t1 = t0 + c.gap;
    d.feed(c.second, t1);
    // The pass one second later catches a key that would wrongly come after the expected ones.
    for (Time t : {t1, t1 + 1s})
      for (std::string k = d.next(t); !k.empty(); k = d.next(t)) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << "gap " << c.gap.count() << " ms after " << testing::PrintToString(c.first);
  }
}

TEST(KeyDecoder, KeysComeOneAtATimeInOrder) {
  KeyDecoder d;
  d.feed("ab", Time{0});
  EXPECT_TRUE(d.ready());
  EXPECT_EQ(d.next(Time{0}), "a");
  // Fed while "b" is still waiting: the new key has to queue behind it.
  d.feed("\x1b[B", Time{1ms});
  EXPECT_EQ(d.next(Time{1ms}), "b");
  EXPECT_EQ(d.next(Time{1ms}), ext(80));
  EXPECT_FALSE(d.ready());
  EXPECT_EQ(d.next(Time{1ms}), "");
}

TEST(KeyDecoder, ForgetDropsWaitingBytesAndKeys) {
  KeyDecoder d;
  d.feed("ab\x1b[", Time{0});
  // Two finished keys and an unfinished ESC [ are waiting here. Had the start survived, deadline()
  // would be set and next() at 1 s would give kUnknown.
  d.forget();
  EXPECT_FALSE(d.deadline());
  EXPECT_EQ(d.next(Time{1s}), "");
  d.feed("A", Time{2s});
  EXPECT_EQ(d.next(Time{2s}), "A");
}

TEST(KeyDecoder, LongGarbageEndsAsOneKey) {
  // A sequence that never ends is not held for ever.
  std::string bytes = "\x1b[" + std::string(200, '1');
  // No final byte ever comes, so the decoder has to give up by itself. The number of keys is left
  // open; what counts is that the first is the refused key and that no leftover digit comes out as
  // a typed "1".
  auto keys = decode(bytes);
  // Stops the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), kUnknown);
  for (const auto& k : keys) EXPECT_NE(k, "1");
}

}  // namespace
