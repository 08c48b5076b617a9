/*
 * Runs the score analysis on testtwo::math(), with exam::practise handed in as a parameter.
 */
#include "exam/module.h"
#include "review/analysis.h"
#include "runtime/terminal.h"

int main(int argc, char** argv) {
  return rt::run_in_terminal("REVIEW62", argc, argv,
                             [](rt::System& sys) { review::run_analysis(sys, testtwo::math(), exam::practise); });
}
