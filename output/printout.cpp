/*
 * Runs one printout at a time, its state kept in `printout`. open_printer starts that state
 * afresh, the pieces then go through send_to_printout, which keeps the first failure and drops
 * what follows, and end_printout closes and reports. run_printout holds this order for Find and
 * Print, whose bodies send index lines or call print_or_pick for one record after another.
 */
#include "output/printout.h"

#include "app/runtime.h"
#include "app/settings.h"
#include "output/printer_stream.h"
#include "store/record_store.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace output {
namespace {

using runtime::PointerShape;

// The outcome outlasts the close, until the next open_printer replaces it.
struct Printout {
  bool open = false;
  runtime::PrintOutcome outcome;
};

Printout printout;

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

// The question whether to print the record of file number k: 1 Yes, 2 No, 3 Cancel, 0 Esc.
int ask_print_this_one(std::int32_t file_number) {
  ui::sound_attention();
  // Text from the file goes through ui::alert_literal below because '|' separates lines in an
  // alert.
  std::string_view recipe = store::record_line(file_number - 1).substr(0, 28);
  return runtime::alert(runtime::Icon::question,
                        ui::alert_literal(short_name()) + "||File #" + std::to_string(file_number) +
                            " is ... |'" + ui::alert_literal(store::without_blanks(recipe)) +
                            "'|Print this one?",
                        1, "_Yes|_No|_Cancel");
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

void send_to_printout(std::string_view bytes) {
  if (printout.open && printout.outcome.ok()) printout.outcome = runtime::write_printout(bytes);
}

void open_printer() {
  // Marked open even if the opening failed, so that end_printout still closes it and gives the
  // reason.
  printout = {true, runtime::open_printout(ask_cancel_printout)};
  send_to_printout(setup_string);
}

void print_header() {
  send_to_printout(header(short_name(), store::records.record_count, runtime::date_text(),
                          runtime::time_text()));
}

void print_record_block(std::int32_t file_number) {
  runtime::set_pointer_shape(PointerShape::busy);
  send_to_printout(record_block(store::record_line(file_number - 1), file_number));
  runtime::set_pointer_shape(PointerShape::pointing_hand);
}

void end_printout() {
  if (!printout.open) return;
  // After a failed send this sends nothing, but the close below is still made.
  send_to_printout(ending());
  // The close knows the most: a command's exit status rather than its closed input.
  runtime::PrintOutcome closed = runtime::close_printout();
  if (!closed.ok()) printout.outcome = closed;
  printout.open = false;
  // A printout the user cancelled needs no word on why it stopped.
  if (printout.outcome.ok() || printout.outcome.cancelled) return;
  // The work is over; the user is asked under the program's own pointer.
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::refuse(app::settings.program_title + "||The printout failed:|" +
             ui::alert_literal(printout.outcome.failure));
}

bool printout_failed() {
  return !printout.outcome.ok();
}

void run_printout(const std::function<void()>& body) {
  open_printer();
  print_header();
  // A failed opening, setup or header skips the body, yet end_printout must still run to close the
  // printout and show why.
  if (!printout_failed()) body();
  end_printout();
}

PrintMode ask_all_or_pick() {
  ui::sound_attention();
  int answer =
      runtime::alert(runtime::Icon::question,
                     app::settings.program_title + " - PRINT||Print ALL or PICK?", 1, "_All|_Pick");
  // Esc is not 1, so it leads to a question for each record rather than to printing them all.
  return answer == 1 ? PrintMode::all : PrintMode::pick;
}

bool print_or_pick(std::int32_t file_number, PrintMode mode, RecordBell bell) {
  bool last = false;
  if (mode == PrintMode::all) {
    print_record_block(file_number);
  } else {
    int answer = ask_print_this_one(file_number);
    if (answer == 1) print_record_block(file_number);
    // No (2) and Esc (0) skip just this record; Cancel (3) ends the walk.
    last = answer == 3;
  }
  // Sounds for a skipped record as well. The printer's bell is a send like the others, so its
  // failure also ends the walk.
  if (bell == RecordBell::speaker) {
    runtime::bell();
  } else {
    send_to_printout(bell_byte);
  }
  return !last && !printout_failed();
}

}  // namespace output
