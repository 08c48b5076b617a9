/*
 * Runs the score analysis on testtwo::verbal(), with exam::practise handed in as a parameter.
 */
#include "exam/module.h"
#include "review/analysis.h"
#include "runtime/terminal.h"

int main(int argc, char** argv) {
  return rt::run_in_terminal("REVIEW61", argc, argv,
                             [](rt::System& sys) { review::run_analysis(sys, testtwo::verbal(), exam::practise); });
}
