#pragma once
// Code page 437: the character set of the screen, of typed text and of the index files.

#include <cstdint>

namespace charset {

// The Unicode code point that shows a CP437 byte: 01-1F and 7F as their display forms
// (01 is U+263A, 7F is U+2302), 00 as U+0000.
char32_t unicode_of_cp437(std::uint8_t byte);

// The CP437 byte for a Unicode code point, or -1 when CP437 has no such character. Code
// points 01-1F and 7F map to themselves (they are typed as control characters).
int cp437_of_unicode(char32_t code_point);

}  // namespace charset
