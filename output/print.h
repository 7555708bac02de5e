#pragma once
// The Print command and the printer routines it shares with Find. A printout runs from
// open_printer to end_printout; once a send has failed nothing more is sent and the printout
// ends early, and end_printout shows the system's reason.

#include <cstdint>
#include <string>

namespace output {

// The body of the Print command: the records in memory as an index list or as record blocks,
// every one or those the user picks.
void print_records();

// Whether a printout can start now.
bool printer_ready();
// The bell and the "Printer not ready!" alert.
void refuse_printer_not_ready();

// The current file's name after its last "/"; "" before any file was chosen.
std::string short_name();

// Opens the printout and sends the setup string.
void open_printer();
// The header: the short name, the record count, the date and the time.
void print_header();
// The underlined heading and one line for each record.
void print_index_list();
// Asks All or Pick, then prints each record or those the user picks, the bell after each.
void print_record_blocks();
// The six lines of the record of file number k (slot k - 1).
void print_record_block(std::int32_t file_number);
// The form feed and the reset, then the printout closed; a failure of any part of it is shown
// in an alert with its reason. Nothing is done when no printout is open.
void end_printout();
// Whether a send to the open printout has failed.
bool printout_failed();

// The question whether to print the record of file number k: 1 Yes, 2 No, 3 Cancel, 0 Esc.
int ask_print_this_one(std::int32_t file_number);

}  // namespace output
