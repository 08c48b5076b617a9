// The first steps of a timed run that the reliability tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "e2e/vtdriver.h"

namespace reliability {

inline bool legend_shown(const vt::Terminal& s) { return s.row_text(24).find("Last passed") != std::string::npos; }

// From the module menu into Testing Mode, with B given at question 1 and D
// at question 2; the navigation legend of question 2 is showing. Callers
// check HasFatalFailure() after it.
inline void answer_b_then_d(vt::Terminal& t) {
  ASSERT_TRUE(t.wait_for_text(5, 25, "[A]   Take test")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(4, 16, "[A] Testing Mode")) << t.screen_text();
  t.type("a");
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 1 ")) << t.screen_text();
  t.type("b");
  ASSERT_TRUE(t.wait_for(legend_shown)) << t.screen_text();
  t.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.wait_for_text(1, 21, "QUESTION 2 ")) << t.screen_text();
  t.type("d");
  ASSERT_TRUE(t.wait_for(legend_shown)) << t.screen_text();
}

}  // namespace reliability
