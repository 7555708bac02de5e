#pragma once
// The search of kelmar find: the records that hold each of several pieces of text in a field,
// in any order. Without folding a piece matches by Find's rule (A-Z and the eight accented
// capitals in either case, every other character as it is, blanks included); with folding,
// letters match as the likely duplicates fold them (é, è, ê and e alike).

#include <string>
#include <string_view>
#include <vector>

namespace interchange {

enum class SearchField { recipe, category, source, all };
enum class Folding { find_rule, letters };

class RecordSearch {
 public:
  // The pieces in CP437, as the user gave them; an empty one stands in every field.
  RecordSearch(SearchField field, Folding folding, const std::vector<std::string>& pieces);

  // Whether the record holds every piece: each in the field, or with SearchField::all in any
  // one of the recipe, the category and the source.
  bool matches(std::string_view record) const;

  // Adds the records of whole lines (each ended by LF) that match, in their order: the places
  // where one piece could start are found by a scan of the whole text, and only the lines
  // they lie in are looked at.
  void add_matches(std::string_view lines, std::vector<std::string_view>& found) const;

 private:
  bool holds(std::string_view record, const std::string& piece) const;
  bool holds_folded(std::string_view record, const std::string& piece) const;
  std::size_t next_candidate(std::string_view text, std::size_t from) const;

  SearchField field_;
  Folding folding_;
  std::vector<std::string> pieces_;  // lower-cased or folded
  // The forms of the first two characters of the longest piece that the scan looks for; the
  // scan is used only by Find's rule, whose forms of a character are two at most.
  bool scanned_ = false;
  bool one_character_ = false;
  char first_[2] = {};
  char second_[2] = {};
};

}  // namespace interchange
