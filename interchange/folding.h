#pragma once
// The folding by which two records are taken for likely the same recipe, and by which a search
// can match letters loosely: the letters of code page 437 folded to the small letters they are
// made on, so that capitals, accents and ligatures no longer count.

#include <string>
#include <string_view>

namespace interchange {

// The text with each letter folded: A-Z to a-z, and every accented letter of the code page to
// its plain small letter (É, é, è, ê and ë to e, Ñ to n), Æ and æ to ae, ß to ss. Every other
// character stands for itself.
std::string folded_letters(std::string_view cp437);

// The letters folded, each run of blanks made one blank and the blanks at either end dropped:
// the form in which two names are likely the same.
std::string folded(std::string_view cp437);

// What two records that are likely the same recipe have in common: their recipe and their
// source, folded, whatever their category and page. A record marked deleted, and one without a
// recipe, is likely the same as none: its key is "".
std::string likely_same_key(std::string_view line);

}  // namespace interchange
