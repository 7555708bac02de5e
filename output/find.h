#pragma once
// The Find command: the records whose chosen field holds a text, shown one by one on a card or
// printed.

#include <cstdint>

namespace output {

// Asks where the matches go, which field to search and for what, then shows each matching
// record on the Find card until the user asks for the next or cancels, or prints every match
// or those the user picks, and reports how many matched. Changes nothing in the store. Called
// only when the store holds a record.
void find_records();

enum class FindAction { next, cancel };

// The record of the slot, read-only, in the record form with the Next and Cancel buttons.
void show_find_card(std::int32_t slot);

// Waits for Next (a left click on its button, N or n) or Cancel (a left click on its button,
// the right button, C or c), shows the press on the button, and returns it.
FindAction await_find_action();

}  // namespace output
