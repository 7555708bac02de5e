#pragma once
// Adding the records of other files to an index without losing any: a record is added unless
// the index already holds the same line (all of its characters alike), and the records added
// that are likely the same recipe as one before them are counted.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace interchange {

enum class Addition { held, added, added_likely_duplicate };

// The lines handed to it are not copied: they must stay in place while it is used.
class RecordsAdded {
 public:
  // A record of the index, in its order.
  void hold(std::string_view line);
  // The records of the next file to add come.
  void next_file();
  // A record of that file: added when the index, with what was added to it so far, holds the
  // line fewer times than this file has given it until now (a line the file has twice is
  // added twice to an index that had none, once to one that had it once); a record added is a
  // likely duplicate when it is likely the same as a record the index held or was given before.
  Addition add(std::string_view line);

 private:
  struct Count {
    std::size_t held = 0;
    std::size_t seen = 0;  // in the file being added
    std::size_t file = 0;  // the file whose lines `seen` counts
  };
  void note_key(std::string_view line);

  std::unordered_map<std::string_view, Count> counts_;
  std::size_t file_ = 0;
  // The likely-sameness keys are made only once a record is added, from the lines held.
  std::vector<std::string_view> unkeyed_;
  std::unordered_set<std::string> keys_;
};

}  // namespace interchange
