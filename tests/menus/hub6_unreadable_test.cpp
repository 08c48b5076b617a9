// HUB6 on an answer file it may not read: the error screen names it and the
// reason. The open fails through faultfs.c, so the test holds under root too.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "menus/menus.h"
#include "reliability/faultfs.h"
#include "runtime/headless.h"
#include "support/testutil.h"

namespace {

TEST(Hub6UnreadableAnswerFile, TheErrorScreenNamesTheFileAndTheReason) {
  struct Case {
    const char* file;
    int err;
    const char* number;
    const char* told;
  };
  const Case cases[] = {
      {"T6A", EACCES, "Error 70 ", "The answer file T6A cannot be read (permission denied)."},
      {"T6B", EACCES, "Error 70 ", "The answer file T6B cannot be read (permission denied)."},
      {"T6B", EMFILE, "Error 75 ", "The answer file T6B cannot be read (too many open files)."},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    testutil::write_file(dir / "T6A", testutil::lines(80, "-"));
    testutil::write_file(dir / "T6B", testutil::lines(65, "-"));
    rt::Headless h(dir.path());
    h.key("x");
    // Counts the operations on the folder up to the open of the file.
    long nth = 1;
    const char* op = nullptr;
    const char* file = nullptr;
    for (;; ++nth) {
      testutil::TempDir probe_dir;
      testutil::write_file(probe_dir / "T6A", testutil::lines(80, "-"));
      testutil::write_file(probe_dir / "T6B", testutil::lines(65, "-"));
      rt::Headless probe(probe_dir.path());
      probe.key("x");
      faultfs_arm(probe_dir.path().c_str(), nth, c.err);
      probe.run(menus::hub6);
      const int hit = faultfs_hit(&op, &file);
      faultfs_disarm();
      ASSERT_TRUE(hit) << c.file << ": HUB6 never opened it";
      if (std::strcmp(op, "open") == 0 && std::strcmp(file, c.file) == 0) break;
    }
    faultfs_arm(dir.path().c_str(), nth, c.err);
    auto out = h.run(menus::hub6);
    faultfs_disarm();
    EXPECT_EQ(out.kind, rt::Outcome::Kind::kEnded) << c.file;
    ASSERT_EQ(h.screens_at_keys().size(), 1u) << c.file;
    const rt::Screen& s = h.screens_at_keys()[0];
    EXPECT_EQ(s.text_at(12, 12, 9), c.number) << c.file;
    EXPECT_EQ(s.text_at(14, 12, static_cast<int>(std::strlen(c.told))), c.told) << c.file;
    EXPECT_EQ(s.text_at(15, 12, 14), "Start trevanic") << c.file;
  }
}

}  // namespace
