#include "browse/sort.h"

#include <array>
#include <cstddef>

#include "app/runtime.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "ui/screen.h"

namespace browse {
namespace {

// The key of each choice of the first popup runs from the field's first column to the line's
// end, so records with an equal field go on to be ordered by the fields after it.
constexpr std::array<store::Field, 3> sort_fields = {store::recipe_field, store::category_field,
                                                     store::source_field};

void drop_and_order(store::Field field, store::SortOrder order) {
  store::records.modified = true;
  runtime::set_pointer_shape(runtime::PointerShape::busy);
  ui::show_status({"SORTing ... ", " Data in memory!"}, ui::Panel::drawn);
  auto key_offset = static_cast<std::size_t>(field.first_column - 1);
  store::sort_store(key_offset, order);
  store::journal_sort(key_offset, order);
}

}  // namespace

void sort_records() {
  ui::sound_attention();
  int field =
      runtime::popup_menu("SORT on|_Recipe|_Category|_Source", 0, 0, runtime::PopupPlace::centred);
  if (field >= 1 && field <= static_cast<int>(sort_fields.size())) {
    ui::sound_attention();
    int order = runtime::popup_menu("SORT Order|_Ascending|_Descending", 0, 0,
                                    runtime::PopupPlace::centred);
    if (order == 1 || order == 2) {
      drop_and_order(sort_fields[static_cast<std::size_t>(field - 1)],
                     order == 1 ? store::SortOrder::ascending : store::SortOrder::descending);
    }
  }
  runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
  ui::reset_work_area();
}

}  // namespace browse
