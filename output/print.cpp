#include "output/print.h"

#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "output/printer_stream.h"
#include "store/record_store.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace output {
namespace {

using runtime::PointerShape;

struct Printout {
  bool open = false;
  runtime::PrintOutcome outcome;
};

Printout printout;

void send(std::string_view bytes) {
  if (printout.open && printout.outcome.ok()) printout.outcome = runtime::write_printout(bytes);
}

// The printer's bell, after each record that Print considers.
void print_bell() {
  send(bell_byte);
}

// Esc while the printout waits on the printer or works long.
bool ask_cancel_printout() {
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::sound_attention();
  int answer =
      runtime::alert(runtime::Icon::question,
                     app::settings.program_title + "||Cancel the printout?", 1, "_Yes|_No");
  runtime::set_pointer_shape(PointerShape::busy);
  return answer == 1;
}

}  // namespace

bool printer_ready() {
  return runtime::printer_ready();
}

void refuse_printer_not_ready() {
  ui::refuse(app::settings.program_title + "||Printer not ready!");
}

std::string short_name() {
  return output::short_name(store::records.current_file_name);
}

void open_printer() {
  printout = {true, runtime::open_printout(ask_cancel_printout)};
  send(setup_string);
}

void print_header() {
  send(header(short_name(), store::records.record_count, runtime::date_text(),
              runtime::time_text()));
}

void print_record_block(std::int32_t file_number) {
  runtime::set_pointer_shape(PointerShape::busy);
  send(record_block(store::record_line(file_number - 1), file_number));
  runtime::set_pointer_shape(PointerShape::pointing_hand);
}

void end_printout() {
  if (!printout.open) return;
  send(ending());
  // The close knows the most: a command's exit status rather than its closed input.
  runtime::PrintOutcome closed = runtime::close_printout();
  if (!closed.ok()) printout.outcome = closed;
  printout.open = false;
  // A printout the user cancelled needs no word on why it stopped.
  if (printout.outcome.ok() || printout.outcome.cancelled) return;
  ui::refuse(app::settings.program_title + "||The printout failed:|" +
             ui::alert_literal(printout.outcome.failure));
}

bool printout_failed() {
  return !printout.outcome.ok();
}

// The lines are laid out at their fixed width in one large buffer, which goes out whenever it
// is full: a million records are neither a million sends nor a million strings.
void print_index_list() {
  constexpr std::size_t lines_a_send = 3000;  // about the file channel's own block
  send(index_heading());
  const store::RecordStore& records = store::records;
  std::vector<char> buffer(lines_a_send * index_line_bytes);
  std::size_t used = 0;
  IndexLines lines(1);
  for (std::int32_t slot = 0; slot < records.record_count && !printout_failed(); ++slot) {
    lines.put(buffer.data() + used, store::record_line(slot));
    used += index_line_bytes;
    if (used == buffer.size()) {
      send(std::string_view(buffer.data(), used));
      used = 0;
    }
  }
  send(std::string_view(buffer.data(), used));
}

// Esc in the All or Pick question is taken as Pick: only All (1) is tested.
void print_record_blocks() {
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::sound_attention();
  int print_mode =
      runtime::alert(runtime::Icon::question,
                     app::settings.program_title + " - PRINT||Print ALL or PICK?", 1, "_All|_Pick");
  std::int32_t count = store::records.record_count;
  for (std::int32_t file_number = 1; file_number <= count && !printout_failed(); ++file_number) {
    bool last = false;
    if (print_mode == 1) {
      print_record_block(file_number);
    } else {
      int answer = ask_print_this_one(file_number);
      if (answer == 1) print_record_block(file_number);
      last = answer == 3;
    }
    print_bell();
    if (last) break;
  }
}

int ask_print_this_one(std::int32_t file_number) {
  ui::sound_attention();
  std::string_view recipe = store::record_line(file_number - 1).substr(0, 28);
  return runtime::alert(runtime::Icon::question,
                        ui::alert_literal(short_name()) + "||File #" + std::to_string(file_number) +
                            " is ... |'" + ui::alert_literal(store::without_blanks(recipe)) +
                            "'|Print this one?",
                        1, "_Yes|_No|_Cancel");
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
      open_printer();
      print_header();
      if (printout_failed()) {
        // The printer went away since it was found ready: nothing more is asked.
      } else if (output_as == 1) {
        print_index_list();
      } else {
        print_record_blocks();
      }
      end_printout();
    }
  }
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::reset_work_area();
}

}  // namespace output
