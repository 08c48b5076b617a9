/*
 * Hands menus::hub6 to the terminal runner, whose result becomes the exit status.
 */
#include "menus/menus.h"
#include "runtime/terminal.h"

int main(int argc, char** argv) { return rt::run_in_terminal("HUB6", argc, argv, menus::hub6); }
