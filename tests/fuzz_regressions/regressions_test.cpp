// The fuzz targets' inputs as normal tests: every seed of tests/fuzz/corpus
// and every input that once found a fault (fixtures/ here) goes through the
// same check as in the fuzzer, in the plain and in the sanitizer build.
// Each fault found also has a test of its own below, in plain words.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "runtime/keydecoder.h"
#include "runtime/keys.h"
#include "support/testutil.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path source_dir() {
  const char* dir = std::getenv("TREVANIC_SOURCE_DIR");
  return dir && *dir ? fs::path(dir) : fs::path(TREVANIC_SOURCE);
}

std::vector<fs::path> inputs(const std::string& check) {
  std::vector<fs::path> files;
  for (const fs::path& dir :
       {source_dir() / "tests/fuzz/corpus" / check, source_dir() / "tests/fuzz_regressions/fixtures" / check}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct Target {
  const char* check;
  std::string (*run)(std::string_view);
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.check; }

class Replay : public testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputPassesItsCheck) {
  const std::vector<fs::path> files = inputs(GetParam().check);
  ASSERT_FALSE(files.empty()) << "no inputs for " << GetParam().check << " under " << source_dir();
  for (const fs::path& file : files) {
    const std::string data = testutil::read_file(file);
    EXPECT_EQ(GetParam().run(data), "") << file.lexically_relative(source_dir()).string();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, Replay,
                         testing::Values(Target{"answer_file", fuzzcheck::answer_file},
                                         Target{"text_files", fuzzcheck::text_files},
                                         Target{"key_decoder", fuzzcheck::key_decoder}),
                         [](const testing::TestParamInfo<Target>& p) { return std::string(p.param.check); });

// ---------------------------------------------------------------------------
// Faults the fuzzer found.

std::vector<std::string> all_keys(rt::KeyDecoder& d, rt::KeyDecoder::Time now) {
  std::vector<std::string> keys;
  for (std::string k = d.next(now); !k.empty(); k = d.next(now)) keys.push_back(k);
  return keys;
}

// A sequence longer than the decoder keeps while it waits for the rest
// (64 bytes of a CSI sequence, 16 of an SS3 one) is cut where the read
// ended: the part that has come is one unknown key, and the rest, read a
// moment later, comes as keys of its own. Its digits then type question
// numbers and its final letter gives an answer.
TEST(KeyDecoderFinding, OverLongSequenceSplitAcrossReadsGivesOneUnknownKey) {
  struct Case {
    const char* what;
    std::string first, rest;
    std::vector<std::string> keys;
  };
  std::string params;
  for (int i = 0; i < 40; ++i) params += "1;";
  const std::string k_unknown = rt::KeyDecoder::kUnknown;
  const Case cases[] = {
      {"CSI", "\x1b[" + params, "1A", {k_unknown}},
      {"SS3", "\x1bO" + std::string(20, '4'), "4P", {k_unknown}},
      // What ends a short SS3 sequence ends a long one too: a comma
      // cannot be part of it and is a key of its own, in one read or two.
      {"SS3, then a comma", "\x1bO" + std::string(20, '4'), ",", {k_unknown, ","}},
  };
  for (const Case& c : cases) {
    for (bool split : {false, true}) {
      rt::KeyDecoder d;
      const rt::KeyDecoder::Time t0{0};
      if (split) {
        d.feed(c.first, t0);
        d.feed(c.rest, t0 + 1ms);
      } else {
        d.feed(c.first + c.rest, t0);
      }
      std::vector<std::string> keys = all_keys(d, t0 + 1ms);
      const std::vector<std::string> later = all_keys(d, t0 + 1s);
      keys.insert(keys.end(), later.begin(), later.end());
      EXPECT_EQ(keys, c.keys) << c.what << (split ? ", in two reads" : ", in one read");
    }
  }
}

// A sequence longer than the decoder keeps is given up when it waits for
// more, but decoded as a key when its end came in the same read: PgUp,
// F3 or Shift+Home in one read, an unknown key in two. The rxvt form that
// ends in "$" also ends a long sequence in one read, where a cut one
// swallows the "$" and goes on to the final byte.
TEST(KeyDecoderFinding, LongSequenceGivesTheSameKeysInOneReadOrTwo) {
  std::string ones;
  for (int i = 0; i < 34; ++i) ones += ";1";
  // Each with where a second read begins: after the bytes the decoder
  // keeps while it waits (64 of a CSI sequence, 16 of an SS3 one).
  const std::pair<std::string, std::size_t> cases[] = {
      {"\x1b[5" + ones + "~", 66},               // 72 bytes
      {"\x1bO" + ones.substr(0, 18) + "R", 17},  // 21 bytes
      {"\x1b[1" + ones + "$1;1A", 66},           // the "$" at byte 71
  };
  for (const auto& [bytes, second_read] : cases) {
    for (std::size_t cut : {bytes.size(), second_read}) {
      rt::KeyDecoder d;
      const rt::KeyDecoder::Time t0{0};
      d.feed(bytes.substr(0, cut), t0);
      d.feed(bytes.substr(cut), t0 + 1ms);
      std::vector<std::string> keys = all_keys(d, t0 + 1ms);
      const std::vector<std::string> later = all_keys(d, t0 + 1s);
      keys.insert(keys.end(), later.begin(), later.end());
      EXPECT_EQ(keys, std::vector<std::string>{rt::KeyDecoder::kUnknown})
          << bytes.size() << " bytes ending \"" << bytes.substr(bytes.size() - 6) << "\""
          << (cut < bytes.size() ? ", in two reads" : ", in one read");
    }
  }
}

// The same for a string sequence (an operating-system command such as a
// colour report) of more than 4096 bytes, even in one read: the decoder
// gives up at 4096 and the rest of the string arrives as typed text.
TEST(KeyDecoderFinding, OverLongStringSequenceGivesOneUnknownKey) {
  rt::KeyDecoder d;
  const rt::KeyDecoder::Time t0{0};
  d.feed("\x1b]" + std::string(4200, 'x') + "\a", t0);
  std::vector<std::string> keys = all_keys(d, t0);
  const std::vector<std::string> later = all_keys(d, t0 + 1s);
  keys.insert(keys.end(), later.begin(), later.end());
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), rt::KeyDecoder::kUnknown);
  EXPECT_EQ(keys.size(), 1u) << "then " << keys.size() - 1 << " more keys, the first \"" << keys[1 % keys.size()]
                             << "\"";
}

// An SS3 sequence broken by a byte that cannot end it takes that byte with
// it, where a broken CSI sequence leaves it to start anew: ESC O followed
// by the up arrow in one read gives "[" and the answer letter "A", and
// ESC O followed by Enter loses the Enter.
TEST(KeyDecoderFinding, BrokenSs3SequenceLeavesTheNextKeyWhole) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"then the up arrow", "\x1bO\x1b[A", {rt::KeyDecoder::kUnknown, rt::key::kUpKey}},
      {"then Enter", "\x1bO\r", {rt::KeyDecoder::kUnknown, "\r"}},
      // As a broken CSI sequence already does.
      {"CSI, then Enter", "\x1b[1\r", {rt::KeyDecoder::kUnknown, "\r"}},
  };
  for (const Case& c : cases) {
    rt::KeyDecoder d;
    const rt::KeyDecoder::Time t0{0};
    d.feed(c.bytes, t0);
    std::vector<std::string> keys = all_keys(d, t0);
    const std::vector<std::string> later = all_keys(d, t0 + 1s);
    keys.insert(keys.end(), later.begin(), later.end());
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

// A CSI sequence with a parameter byte after an intermediate one (ESC [ 1 ,
// 1 A) is malformed but one sequence all the same, which a terminal ignores
// up to its final byte. The decoder gives up at the second "1" and lets
// "1" and "A" through as typed keys; once the sequence is longer than 64
// bytes and split across reads, the part after the cut is swallowed
// instead, so the keys also depend on where a read ended.
TEST(KeyDecoderFinding, ParameterAfterIntermediateStaysInsideTheSequence) {
  std::string longer = "\x1b[";
  for (int i = 0; i < 40; ++i) longer += "1;";
  const std::string cases[] = {"\x1b[1,1A", "\x1b[ 5;2A", longer + ",1;1A"};
  for (const std::string& bytes : cases) {
    rt::KeyDecoder d;
    const rt::KeyDecoder::Time t0{0};
    d.feed(bytes, t0);
    std::vector<std::string> keys = all_keys(d, t0);
    const std::vector<std::string> later = all_keys(d, t0 + 1s);
    keys.insert(keys.end(), later.begin(), later.end());
    EXPECT_EQ(keys, std::vector<std::string>{rt::KeyDecoder::kUnknown}) << bytes.substr(0, 12);
  }
}

// An SS3 sequence whose parameter is too large for the decoder is taken as
// if it had none: ESC O 44444444444 P is F1.
TEST(KeyDecoderFinding, Ss3WithAnOverlargeParameterIsUnknown) {
  rt::KeyDecoder d;
  const rt::KeyDecoder::Time t0{0};
  d.feed("\x1bO44444444444P", t0);
  EXPECT_EQ(all_keys(d, t0), std::vector<std::string>{rt::KeyDecoder::kUnknown});
}

}  // namespace
