#pragma once
// The View command: the records in memory as a list in the text viewer, or one at a time on
// record cards.

#include <cstdint>

namespace browse {

// Asks how to view (Index, File or Cancel) and shows the records so. Only called while the
// store holds records; changes nothing in it.
void view_records();

// File mode's two steps: the card of file number v (1 to n) with its Next, Previous and
// Cancel buttons, and the user's choice on it, which gives the next file number, or -1 when
// View is to end. Any number from the choice, 0 and n + 1 included, is brought within 1 to n
// by the caller.
void show_record_card(std::int32_t file_number);
std::int32_t await_card_action(std::int32_t file_number);

}  // namespace browse
