#pragma once
// The UTF-8 rules live in charset/, which the command-line tools share with the platform.

#include "charset/utf8.h"

namespace platform::text {

using charset::decode_character;
using charset::DecodedCharacter;
using charset::encode_character;
using charset::next_character;
using charset::previous_character;

}  // namespace platform::text
