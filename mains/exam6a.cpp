/*
 * Runs the exam module on testtwo::pair_6a() inside the terminal runner.
 */
#include "exam/module.h"
#include "runtime/terminal.h"

int main(int argc, char** argv) {
  return rt::run_in_terminal("EXAM6A", argc, argv, [](rt::System& sys) { exam::run_module(sys, testtwo::pair_6a()); });
}
