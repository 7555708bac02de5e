#pragma once
// The machine of the run under way, for the services that carry the program's calls to it.
// The rest of the platform is given the machine it works on.

#include "platform/machine.h"

namespace platform {

Machine& machine();

}  // namespace platform
