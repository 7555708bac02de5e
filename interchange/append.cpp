// kelmar import --append: the records of IN that INDEX does not already hold, added after
// INDEX's own in IN's order, by the rule merge adds by. IN is checked whole first, as import
// checks it, and INDEX is written with Write's safe save.

#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/adding.h"
#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/held_index.h"
#include "interchange/import_input.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

namespace interchange {
namespace {

constexpr std::size_t line_bytes = store::record_length + 2;

// Writes INDEX's records, then the added lines, each with its line end.
std::string write_with_added(const std::string& index, const std::string& backup_path,
                             const HeldIndex& held, const std::vector<std::string_view>& added) {
  std::string failure = open_index_output(index, backup_path);
  if (!failure.empty()) return failure;
  write_held_index(held);
  constexpr std::size_t block_bytes = 1 << 20;
  std::string lines;
  for (std::string_view line : added) {
    lines.append(line);
    lines.append("\r\n");
    if (lines.size() >= block_bytes) {
      write_output(lines);
      lines.clear();
    }
  }
  write_output(lines);
  return finish_output();
}

int append_checked(Format format, const std::string& shown_in, const std::string& index,
                   const std::string& backup_path) {
  RecordsAdded records;
  HeldIndex held;
  std::string failure = hold_index(index, held, records);
  if (!failure.empty()) {
    say("import", index + ": " + failure);
    return exit_trouble;
  }
  // The lines made from IN stay in the builder's pieces, where the rule keeps looking at them.
  IndexBuilder builder;
  ImportInput input;
  read_records(format, input, builder);
  if (!input.failure.empty()) {
    say("import", shown_in + ": " + input.failure + "; nothing written");
    return exit_trouble;
  }
  if (builder.problem_count() > 0) {
    tell_problems(shown_in, builder);
    say("import", "nothing written; " + index + " is as it was");
    return exit_refused;
  }
  records.next_file();
  FileAdded counted;
  std::vector<std::string_view> added;
  for (const std::string& piece : builder.index_pieces()) {
    for (std::size_t at = 0; at + line_bytes <= piece.size(); at += line_bytes) {
      std::string_view line = std::string_view(piece).substr(at, store::record_length);
      Addition addition = records.add(line);
      if (addition == Addition::held) continue;
      added.push_back(line);
      ++counted.records;
      if (addition == Addition::added_likely_duplicate) ++counted.likely_duplicates;
    }
  }
  if (added.empty()) {
    std::printf("%s\n%s holds every record already; it is as it was\n",
                report_of(shown_in, counted).c_str(), index.c_str());
    return exit_done;
  }
  failure = write_with_added(index, backup_path, held, added);
  if (!failure.empty()) {
    say("import", index + ": " + failure + "; nothing on disk was changed");
    return exit_trouble;
  }
  // One backup generation, as Write keeps it.
  if (!backup_path.empty()) delete_case_variants(backup_path, index);
  std::printf("%s\n", report_of(shown_in, counted).c_str());
  if (counted.likely_duplicates > 0) {
    std::printf("kelmar dupes %s lists the likely duplicates\n", index.c_str());
  }
  return exit_done;
}

}  // namespace

int append_records(Format format, const std::string& in, const std::string& index, Backup backup) {
  if (in != "-" && same_file(in, index)) {
    say("import", in + " is the index itself; nothing written");
    return exit_refused;
  }
  std::string backup_path;
  if (backup == Backup::keep) {
    backup_path = store::backup_name(index);
    if (backup_path == index) {
      say("import", index + " would be its own backup; nothing written");
      return exit_refused;
    }
  }
  const std::string shown_in = in == "-" ? std::string("standard input") : in;
  std::string failure = open_input(in);
  if (!failure.empty()) {
    say("import", shown_in + ": " + failure);
    return exit_trouble;
  }
  int status = exit_trouble;
  try {
    status = append_checked(format, shown_in, index, backup_path);
  } catch (const std::bad_alloc&) {
    abandon_output();
    say("import", shown_in + ": too large to be held in memory; nothing written");
  }
  close_input();
  return status;
}

}  // namespace interchange
