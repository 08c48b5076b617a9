// The run-time layer: the one interface every program includes.
#pragma once

#include "elements.h"
#include "errors.h"
#include "files.h"
#include "keymap.h"
#include "keys.h"
#include "numbers.h"
#include "palette.h"
#include "screen.h"
#include "speaker.h"
#include "system.h"
#include "wait.h"
