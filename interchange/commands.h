#pragma once
// The bodies of the subcommands that work on a whole collection, each in a file of its own;
// run_subcommand hands them their parsed command lines. Each gives back the exit status.

#include <string>
#include <vector>

#include "interchange/record_text.h"
#include "interchange/search.h"

namespace interchange {

enum class Backup { none, keep };

// merge.cpp: the records of each OTHER that INDEX lacks, added to it.
int merge_indexes(const std::string& index, const std::vector<std::string>& others, Backup backup);

// append.cpp: import --append, the records of IN that INDEX lacks, added to it.
int append_records(Format format, const std::string& in, const std::string& index, Backup backup);

// find.cpp: the records that hold every word.
struct FindRequest {
  SearchField field = SearchField::all;
  Folding folding = Folding::find_rule;
  std::string format_name;
  std::vector<std::string> words;  // UTF-8
  std::string index;
};
int find_records(const FindRequest& request);

// page.cpp: the records as one page for a browser.
enum class DeletedRecords { left_out, kept };
int export_page(const std::string& index, const std::string& out, DeletedRecords deleted);

// sources.cpp: each source with its recipes and pages.
int list_sources(const std::string& format_name, const std::string& index);

// dupes.cpp: the groups of records likely the same recipe.
int list_dupes(const std::string& format_name, const std::string& index);

}  // namespace interchange
