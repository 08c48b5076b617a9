// The analysis programs carry their own copy of the answer key; it must
// agree letter for letter with the test modules' keys of the same questions.
#include <gtest/gtest.h>

#include <string>

#include "exam/module.h"
#include "review/analysis.h"
#include "testtwo/pairs.h"
#include "testtwo/subject.h"

namespace {

TEST(AnswerKey, AgreesWithTheTestModules) {
  const std::string_view a = testtwo::pair_6a().answer_key;  // sections 1 (45), 2 (35)
  const std::string_view b = testtwo::pair_6b().answer_key;  // sections 4 (40), 5 (25)
  ASSERT_EQ(a.size(), 80u);
  ASSERT_EQ(b.size(), 65u);
  EXPECT_EQ(testtwo::verbal().key, std::string(a.substr(0, 45)) + std::string(b.substr(0, 40)));
  EXPECT_EQ(testtwo::math().key, std::string(a.substr(45)) + std::string(b.substr(40)));
}

}  // namespace
