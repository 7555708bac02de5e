#include "output/print.h"

#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "output/printer_stream.h"
#include "output/printout.h"
#include "store/record_store.h"
#include "ui/screen.h"

namespace output {

using runtime::PointerShape;

// The lines are laid out at their fixed width in one large buffer, which goes out whenever it
// is full: a million records are neither a million sends nor a million strings.
void print_index_list() {
  constexpr std::size_t lines_a_send = 3000;  // about the file channel's own block
  send_to_printout(index_heading());
  const store::RecordStore& records = store::records;
  std::vector<char> buffer(lines_a_send * index_line_bytes);
  std::size_t used = 0;
  IndexLines lines(1);
  for (std::int32_t slot = 0; slot < records.record_count && !printout_failed(); ++slot) {
    lines.put(buffer.data() + used, store::record_line(slot));
    used += index_line_bytes;
    if (used == buffer.size()) {
      send_to_printout(std::string_view(buffer.data(), used));
      used = 0;
    }
  }
  send_to_printout(std::string_view(buffer.data(), used));
}

void print_record_blocks() {
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  PrintMode mode = ask_all_or_pick();
  std::int32_t count = store::records.record_count;
  for (std::int32_t file_number = 1; file_number <= count; ++file_number) {
    if (!print_or_pick(file_number, mode, RecordBell::printer)) break;
  }
}

// Esc in the Output question prints record blocks: only Index (1) and Cancel (3) are tested.
void print_records() {
  if (!printer_ready()) {
    refuse_printer_not_ready();
  } else {
    ui::sound_attention();
    int output_as = runtime::alert(runtime::Icon::question,
                                   app::settings.program_title + "- PRINT||Output as ...", 1,
                                   "_Index|_File|_Cancel");
    if (output_as == 3) {
      // A named pipe found ready is let go: its reader learns that nothing comes.
      runtime::close_printout();
    } else {
      runtime::set_pointer_shape(PointerShape::busy);
      run_printout([output_as] {
        if (output_as == 1) {
          print_index_list();
        } else {
          print_record_blocks();
        }
      });
    }
  }
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::reset_work_area();
}

}  // namespace output
