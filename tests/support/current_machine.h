#pragma once
// The tests' way into the machine: the machine of the run under way, and the state the
// services keep on it, for tests that look at a run from inside. The program itself reaches
// them only through the services.

#include "platform/current_machine.h"
#include "platform/service_state.h"
