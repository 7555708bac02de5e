#pragma once
// The command line's subcommands, which work on index files without a window:
//   kelmar export [--format csv|json|jsonl|html] [--deleted] INDEX [OUT]
//   kelmar import [--format csv|json|jsonl] [--replace | --backup] IN INDEX
//   kelmar find [--field recipe|category|source|all] [--fold] [--format ...] WORD... INDEX
//   kelmar list [--sort recipe|category|source] [--format ...] INDEX
//   kelmar merge [--backup] INDEX OTHER...
//   kelmar dupes [--format ...] INDEX
//   kelmar sources [--format ...] INDEX
// Each is one entry of the table in subcommands.cpp, which says all its help says.

#include <vector>

#include "command_line/help.h"

namespace interchange {

// Whether the first argument names one of them.
bool is_subcommand(const char* word);

// What the program's --help lists of them.
std::vector<command_line::SubcommandSummary> subcommand_summaries();

// Runs the subcommand of argv[1] to its end; the exit status: 0 done (find: records found),
// 1 refused input (find: none found), 2 a usage error or a file that cannot be read or written.
int run_subcommand(int argc, char** argv);

}  // namespace interchange
