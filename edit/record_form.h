#pragma once
// The record form shared by Input, View, Modify and Find, and the Input command's body.

#include <cstdint>
#include <span>
#include <string_view>

#include "store/record_store.h"

namespace edit {

// The form's lines: each field's label, the y of its text and the field it shows.
struct FormLine {
  std::string_view label;
  int y;
  store::Field field;
};

inline constexpr FormLine recipe_line{"  Recipe: ", 130, store::recipe_field};
inline constexpr FormLine category_line{"Category: ", 150, store::category_field};
inline constexpr FormLine source_line{"  Source: ", 170, store::source_field};
inline constexpr FormLine page_line{"    Page #", 190, store::page_field};

// Where the field values stand in the form.
inline constexpr int form_value_x = 248;

// The panel with a title, "#" and the file number, and the four field labels.
void draw_record_form(std::string_view title, std::int32_t number);

// The row under the form where its buttons and its question stand.
inline constexpr int form_button_top = 196;
inline constexpr int form_button_bottom = 220;

// A button under the form: a raised panel from left to right, its label at label_x with its
// first letter, the key that chooses it, underlined.
struct FormButton {
  int left = 0;
  int right = 0;
  int label_x = 0;
  std::string_view label;
};
void draw_form_buttons(std::span<const FormButton> buttons);

enum class PageShown { as_stored, without_blanks };

// The four fields of a record line in the form, in black, as they are stored; the page either
// so or without its blanks.
void draw_record_values(std::string_view line, PageShown page);

// Lets the user type one new record into the form and appends it to the store.
void enter_record();

}  // namespace edit
