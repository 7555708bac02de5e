#pragma once
// The record form shared by Input, View, Modify and Find, and the Input command's body.

#include <cstdint>
#include <string_view>

namespace edit {

// The panel with a title, "#" and the file number, and the four field labels.
void draw_record_form(std::string_view title, std::int32_t number);

// Lets the user type one new record into the form and appends it to the store.
void enter_record();

}  // namespace edit
