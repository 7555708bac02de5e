#include "edit/record_form.h"

namespace edit {

void draw_record_form(std::string_view, std::int32_t) {}

void enter_record() {}

}  // namespace edit
