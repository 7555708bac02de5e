#pragma once
// The machine of the run under way, for tests that look at it from inside a run: the program
// itself reaches it only through the services.

#include "platform/services/current_machine.h"
