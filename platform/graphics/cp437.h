#pragma once
// The code page table lives in charset/, which the command-line tools share with the platform.

#include "charset/cp437.h"

namespace platform {

using charset::cp437_of_unicode;
using charset::unicode_of_cp437;

}  // namespace platform
