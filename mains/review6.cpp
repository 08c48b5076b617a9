/*
 * Hands menus::review6 to the terminal runner and returns its result.
 */
#include "menus/menus.h"
#include "runtime/terminal.h"

int main(int argc, char** argv) { return rt::run_in_terminal("REVIEW6", argc, argv, menus::review6); }
