#pragma once
// The printer routines that Find and Print share: a printout runs from open_printer to
// end_printout; once a send has failed nothing more is sent and the printout ends early, and
// end_printout shows the system's reason. Both print record blocks, every one or those the user
// picks, through the same questions.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace output {

// Whether a printout can start now.
bool printer_ready();
// The bell and the "Printer not ready!" alert.
void refuse_printer_not_ready();

// The current file's name after its last "/"; "" before any file was chosen.
std::string short_name();

// Opens the printout and sends the setup string. Esc while the printout waits on the printer
// or works long asks whether to cancel it.
void open_printer();
// The header: the short name, the record count, the date and the time.
void print_header();
// The bytes to the open printout; nothing once a send has failed or when none is open.
void send_to_printout(std::string_view bytes);
// The six lines of the record of file number k (slot k - 1).
void print_record_block(std::int32_t file_number);
// The form feed and the reset, then the printout closed; a failure of any part of it is shown
// in an alert with its reason. Nothing is done when no printout is open.
void end_printout();
// Whether a send to the open printout has failed.
bool printout_failed();

// open_printer and print_header, then the body unless the printer went away since it was found
// ready (nothing more is asked then), then end_printout.
void run_printout(const std::function<void()>& body);

// The answer to the "Print ALL or PICK?" question; Esc is taken as Pick.
enum class PrintMode { all, pick };
PrintMode ask_all_or_pick();

// What sounds after each record considered: Find rings the speaker, Print sends the printer
// its bell.
enum class RecordBell { speaker, printer };

// The record of file number k printed at once (All) or when the user answers Yes to its
// question (Pick), then the bell. False when no further record is to be considered: Cancel in
// the question, or a send that failed.
bool print_or_pick(std::int32_t file_number, PrintMode mode, RecordBell bell);

}  // namespace output
