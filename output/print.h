#pragma once
// The Print command, over the printer routines it shares with Find (output/printout.h).

namespace output {

// The body of the Print command: the records in memory as an index list or as record blocks,
// every one or those the user picks.
void print_records();

// The underlined heading and one line for each record.
void print_index_list();
// Asks All or Pick, then prints each record or those the user picks, the printer's bell after
// each.
void print_record_blocks();

}  // namespace output
