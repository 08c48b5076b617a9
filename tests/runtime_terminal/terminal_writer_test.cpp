#include "runtime/terminal_writer.h"

#include <gtest/gtest.h>
