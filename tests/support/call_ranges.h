#pragma once
// A sweep over the calls of a piece of work (numbered from 1) cut into shares, each a test case
// of its own, so that CTest runs them side by side: calls first to last, the last share open to
// the end however many calls the work makes.

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

struct CallRange {
  int first = 1;
  int last = INT_MAX;
  bool holds(int call) const { return call >= first && call <= last; }
};

inline void PrintTo(const CallRange& range, std::ostream* out) {
  *out << "calls " << range.first << " to "
       << (range.last == INT_MAX ? "the end" : std::to_string(range.last));
}

// `shares` ranges of `width` calls each, the last one open.
inline std::vector<CallRange> call_ranges(int width, int shares) {
  std::vector<CallRange> ranges;
  for (int share = 0; share < shares; ++share) {
    ranges.push_back({share * width + 1, share + 1 == shares ? INT_MAX : (share + 1) * width});
  }
  return ranges;
}

inline std::string call_range_name(const testing::TestParamInfo<CallRange>& range_info) {
  const CallRange& range = range_info.param;
  return "Calls" + std::to_string(range.first) +
         (range.last == INT_MAX ? std::string("On") : "To" + std::to_string(range.last));
}

}  // namespace testing_support
