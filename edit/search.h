#pragma once
// What Modify and Find share before and during their walk through the records: the choice of
// the field, the search text, and the file number in the status box.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/record_match.h"
#include "store/record_store.h"
#include "ui/screen.h"

namespace edit {

struct SearchField {
  store::Field field;
  std::string_view name;  // as the prompt names it
};

// The "Search for" popup, centred on the screen; nothing when it is dismissed.
std::optional<SearchField> choose_search_field();

// The prompt box, its first line `title_line`, for a text of at most the field's width.
// Returns the text in lower case; "" when the user gave none.
std::string ask_search_text(std::string_view title_line, const SearchField& field);

// " File #" and the file number of the slot, blank-filled or cut to four characters.
std::string file_number_status(std::int32_t slot);

// Puts the slot's file number into the status box as its second line, drawing only what
// changes. The box is taken to show `shown` already (the caller draws it again after covering
// it), so an unchanged text is not drawn again: from file number 10000 on only the first four
// digits show, and a walk would redraw the same text ten times.
void show_file_number(ui::StatusLines& shown, std::int32_t slot);

// The status box of a walk, `first_line` over the file number of the slot being looked at,
// which is drawn only at the slots where the text shown changes: every slot up to file number
// 9999, then every 10th, every 100th, ... Saves working out a text that would not be drawn for
// the records in between.
class WalkStatus {
 public:
  // The box `first_line` over " File #    ", not drawn yet.
  explicit WalkStatus(std::string_view first_line);

  // The box drawn whole, panel and lines, as it stands.
  void show_box() const;
  void show(std::int32_t slot);
  // As show for each slot from `first` to `last` in turn, drawing only where the text changes.
  void show_through(std::int32_t first, std::int32_t last);
  const ui::StatusLines& lines() const { return lines_; }

 private:
  ui::StatusLines lines_;
  // The slots whose text is the one shown: from group_start_ up to next_change_, excluded.
  std::int64_t group_start_ = 0;
  std::int64_t next_change_ = 0;
};

// The status box of a walk drawn whole, the pointer busy.
void show_walk_status(const WalkStatus& status);

// The alert that closes a search with its count of matches, titled `title`: "No matches
// found!" after the bell, else the count after the attention sound.
void report_matches(const std::string& title, std::int32_t matches);

// The search of a walk for the lower-cased text in the field.
store::FieldSearch field_search(const SearchField& field, const std::string& text);

// The first slot from `slot` on whose field holds the text, each slot passed shown in the
// status box; the record count when none does. Only the slots before `slot` may have changed
// since the search's last call.
std::int32_t next_match(store::FieldSearch& search, std::int32_t slot, WalkStatus& status);

}  // namespace edit
