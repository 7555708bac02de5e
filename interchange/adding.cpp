/*
 * Decides line by line whether a record is added, by comparing how often the current file has
 * given the line with how often the index holds it. Every hold() has to come before the first
 * next_file() and add().
 */
#include "interchange/adding.h"

#include "interchange/folding.h"

namespace interchange {

void RecordsAdded::hold(std::string_view line) {
  ++counts_[line].held;
  unkeyed_.push_back(line);
}

void RecordsAdded::next_file() {
  ++file_;
}

Addition RecordsAdded::add(std::string_view line) {
  Count& count = counts_[line];
  if (count.file != file_) {
    count.file = file_;
    count.seen = 0;
  }
  ++count.seen;
  // With one copy held, a file's first copy gives 1 <= 1 and is held; its second gives 2 > 1 and
  // is added, raising held to 2.
  if (count.seen <= count.held) return Addition::held;
  ++count.held;
  for (std::string_view held : unkeyed_) note_key(held);
  unkeyed_.clear();
  std::string key = likely_same_key(line);
  bool likely_duplicate = !key.empty() && !keys_.insert(std::move(key)).second;
  return likely_duplicate ? Addition::added_likely_duplicate : Addition::added;
}

void RecordsAdded::note_key(std::string_view line) {
  std::string key = likely_same_key(line);
  if (!key.empty()) keys_.insert(std::move(key));
}

}  // namespace interchange
