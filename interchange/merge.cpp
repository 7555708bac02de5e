// kelmar merge: the records of INDEX in their order, then each record of each OTHER that INDEX
// does not already hold, in OTHER's order. INDEX's own bytes are written back as they are, a
// last line without a line end included, so that a merge never loses anything of it.

#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "interchange/adding.h"
#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/held_index.h"
#include "interchange/index_lines.h"
#include "store/index_file_parts.h"

namespace interchange {

int merge_indexes(const std::string& index, const std::vector<std::string>& others, Backup backup) {
  if (index == "-") {
    say("merge", "INDEX is a file to write, not standard input");
    return exit_trouble;
  }
  std::string backup_path;
  if (backup == Backup::keep) {
    backup_path = store::backup_name(index);
    if (backup_path == index) {
      say("merge", index + " would be its own backup; nothing written");
      return exit_refused;
    }
  }
  try {
    RecordsAdded records;
    HeldIndex held;
    std::string failure = hold_index(index, held, records);
    if (!failure.empty()) {
      say("merge", index + ": " + failure);
      return exit_trouble;
    }

    // Every file is read before INDEX is written, so that one that cannot be read leaves it as
    // it was.
    std::vector<std::string> other_bytes(others.size());
    std::vector<std::vector<std::string_view>> added(others.size());
    std::vector<FileAdded> counts(others.size());
    for (std::size_t file = 0; file < others.size(); ++file) {
      failure = read_whole_input(others[file], other_bytes[file]);
      if (!failure.empty()) {
        say("merge", others[file] + ": " + failure + "; nothing written");
        return exit_trouble;
      }
      records.next_file();
      auto add = [&](std::string_view line) {
        Addition addition = records.add(line);
        if (addition == Addition::held) return;
        added[file].push_back(line);
        ++counts[file].records;
        if (addition == Addition::added_likely_duplicate) ++counts[file].likely_duplicates;
      };
      std::string_view bytes = other_bytes[file];
      std::size_t rest = each_record(bytes, add);
      if (rest < bytes.size()) add(bytes.substr(rest));
    }

    std::size_t total = 0;
    std::size_t likely_duplicates = 0;
    for (const FileAdded& count : counts) {
      total += count.records;
      likely_duplicates += count.likely_duplicates;
    }
    auto report = [&] {
      for (std::size_t file = 0; file < others.size(); ++file) {
        std::printf("%s\n", report_of(others[file], counts[file]).c_str());
      }
    };
    if (total == 0) {
      report();
      std::printf("%s holds every record already; it is as it was\n", index.c_str());
      return exit_done;
    }
    failure = open_index_output(index, backup_path);
    if (failure.empty()) {
      write_held_index(held);
      std::string lines;
      for (const std::vector<std::string_view>& file : added) {
        for (std::string_view line : file) {
          lines.append(line);
          lines.append("\r\n");
        }
        write_output(lines);
        lines.clear();
      }
      failure = finish_output();
    }
    if (!failure.empty()) {
      say("merge", index + ": " + failure + "; nothing on disk was changed");
      return exit_trouble;
    }
    // One backup generation, as Write keeps it.
    if (!backup_path.empty()) delete_case_variants(backup_path, index);
    report();
    if (likely_duplicates > 0) {
      std::printf("kelmar dupes %s lists the likely duplicates\n", index.c_str());
    }
    return exit_done;
  } catch (const std::bad_alloc&) {
    say("merge", "the files are too large to be held in memory; nothing written");
    return exit_trouble;
  }
}

}  // namespace interchange
