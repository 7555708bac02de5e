#pragma once
// A journal's changes made again: on the store it was begun from, or, when that store is not
// known any more (the file changed since), as the record lines the journal wrote. A change
// that none of the commands could have made ends the replay where it stands, as damage does,
// so that a journal with valid checksums can never write into the store what the commands
// never would (a line end inside a line, thousands of empty records).

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "app/runtime/journal.h"

namespace store {

// Makes the changes on the store in their order, as the commands made them, and gives back how
// many were made: all of them, or those before the first that no command could have made.
std::size_t replay_changes(std::span<const runtime::JournalChange> changes);

struct WrittenLines {
  // Every live record line a put wrote that no later put replaced before the next Sort or
  // Clear. Without the records the journal began from, a slot after a Sort may be another
  // record than it was, so each Sort and Clear closes what came before it: a record edited on
  // both sides of a Sort is kept in both versions, and none is ever written over.
  std::vector<std::string> lines;
  std::size_t changes_read = 0;  // as replay_changes counts them
};

WrittenLines lines_written(std::span<const runtime::JournalChange> changes);

}  // namespace store
