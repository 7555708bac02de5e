#pragma once
// The bodies of the subcommands that work on a whole collection, each in a file of its own;
// run_subcommand hands them their parsed command lines. Each gives back the exit status.

#include <string>
#include <vector>

#include "interchange/record_text.h"

namespace interchange {

enum class Backup { none, keep };

// merge.cpp: the records of each OTHER that INDEX lacks, added to it.
int merge_indexes(const std::string& index, const std::vector<std::string>& others, Backup backup);

// append.cpp: import --append, the records of IN that INDEX lacks, added to it.
int append_records(Format format, const std::string& in, const std::string& index, Backup backup);

// dupes.cpp: the groups of records likely the same recipe.
int list_dupes(const std::string& format_name, const std::string& index);

}  // namespace interchange
