// The journal file read back as it was written, and each way a journal goes bad, by its bytes.

#include "platform/journal/journal_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::journal::encode_change;
using platform::journal::encode_header;
using platform::journal::encode_opening;
using platform::journal::FileIdentity;
using platform::journal::parse_journal;
using platform::journal::Reading;
using runtime::JournalChange;
using runtime::JournalChangeKind;

// The last two numbers need more than 32 bits, so a field cut short in writing or reading would
// show in the comparison.
const FileIdentity identity{"/home/ann/recipes/kelmar.idx", 7700, 1'700'000'000'123'456'789,
                            0x1234'5678'9abc'def0};

// Covers the default kind twice, then a sort and a clear. The order matters to the damage test,
// which counts how many changes survive from the front and measures its cuts from the end of the
// clear entry. The second line starts with a byte above 0x7F, so text outside ASCII is covered
// too.
std::vector<JournalChange> some_changes() {
  JournalChange typed;
  typed.slot = 3;
  typed.record_count = 4;
  typed.line = std::string(75, 'x');
  JournalChange deleted = typed;
  deleted.slot = 0;
  deleted.line =
      "\xFB"
      "pple pie";
  JournalChange sorted;
  sorted.kind = JournalChangeKind::sort;
  sorted.key_offset = 29;
  sorted.order = runtime::JournalOrder::descending;
  JournalChange cleared;
  cleared.kind = JournalChangeKind::clear;
  return {typed, deleted, sorted, cleared};
}

// The opening, the header and the changes follow one another directly, so the size of each encoded
// part gives the offset of the next.
std::string journal_of(const std::vector<JournalChange>& changes) {
  std::string bytes = encode_opening() + encode_header(identity);
  for (const JournalChange& change : changes) bytes += encode_change(change);
  return bytes;
}

TEST(JournalFormat, WhatIsWrittenIsReadBack) {
  platform::journal::ParsedJournal parsed = parse_journal(journal_of(some_changes()));
  EXPECT_EQ(parsed.reading, Reading::whole);
  EXPECT_EQ(parsed.identity, identity);
  EXPECT_EQ(parsed.changes, some_changes());
  // A missing file's identity and a journal without changes.
  FileIdentity missing{"/tmp/kelmar.idx"};
  // Only the path is given, so the other fields keep their defaults; such an identity has to
  // survive the journal as well.
  parsed = parse_journal(encode_opening() + encode_header(missing));
  EXPECT_EQ(parsed.reading, Reading::whole);
  EXPECT_EQ(parsed.identity, missing);
  EXPECT_TRUE(parsed.changes.empty());
}

TEST(JournalFormat, EachDamageIsToldApartAndWhatCameBeforeItIsKept) {
  const std::string whole = journal_of(some_changes());
  // The ends of the parts come from the encoders and move with them, but the small distances used
  // in the cases, such as 3, 7 and 11, depend on the layout of an entry and have to follow a
  // change of it.
  const std::size_t header_end = encode_opening().size() + encode_header(identity).size();
  const std::size_t first_change_end = header_end + encode_change(some_changes()[0]).size();
  auto flipped = [&](std::size_t at) {
    std::string bytes = whole;
    // Flipping one bit makes the byte differ whatever its value was.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    Reading reading;
    std::size_t changes_kept;
  };
  // Damage at the end counts as a torn tail, even when the last entry has its full length and just
  // its checksum is wrong. Damage with entries after it counts as damaged, even if a wild length
  // seems to reach past the end of the file. Either way the changes before the bad entry are kept:
  // three of four, or one.
  const Case cases[] = {
      {"cut in the middle of its last entry", whole.substr(0, whole.size() - 5), Reading::torn_tail,
       3},
      {"cut inside the length of its last entry", whole.substr(0, whole.size() - 11),
       Reading::torn_tail, 3},
      {"a byte of the second change wrong", flipped(first_change_end + 7), Reading::damaged, 1},
      {"a length in the middle gone wild", flipped(first_change_end + 3), Reading::damaged, 1},
      {"the last entry's checksum wrong", flipped(whole.size() - 1), Reading::torn_tail, 3},
      {"only the opening", encode_opening(), Reading::not_a_journal, 0},
      {"a damaged header", flipped(header_end - 9), Reading::not_a_journal, 0},
      {"not a journal at all", "Apple pie, Dessert\r\n", Reading::not_a_journal, 0},
      {"empty", "", Reading::not_a_journal, 0},
      {"from a newer version",
       encode_opening(platform::journal::format_version + 1) + encode_header(identity),
       Reading::newer_version, 0},
  };
  for (const Case& c : cases) {
    platform::journal::ParsedJournal parsed = parse_journal(c.bytes);
    EXPECT_EQ(parsed.reading, c.reading) << c.name;
    // Has to stop the test on a mismatch, because the loop below indexes up to the expected count.
    ASSERT_EQ(parsed.changes.size(), c.changes_kept) << c.name;
    for (std::size_t index = 0; index < c.changes_kept; ++index) {
      EXPECT_EQ(parsed.changes[index], some_changes()[index]) << c.name;
    }
  }
}

TEST(JournalFormat, NamesSayWhichFileAndStayShortEnough) {
  EXPECT_EQ(platform::journal::journal_name("/home/ann/kelmar.idx"),
            "%home%ann%kelmar.idx.journal");
  // The path has 312 characters, too many for a name of 255. The other path is equally long and
  // differs in the last letter of its folder, so shortening must not make the two names equal.
  std::string deep = "/" + std::string(300, 'd') + "/kelmar.idx";
  std::string other = "/" + std::string(299, 'd') + "e/kelmar.idx";
  std::string name = platform::journal::journal_name(deep);
  EXPECT_LE(name.size(), 255u);
  EXPECT_TRUE(name.ends_with("%kelmar.idx.journal"));
  EXPECT_NE(name, platform::journal::journal_name(other));
  // A "%" of the path's own is never taken for a "/".
  EXPECT_NE(platform::journal::journal_name("/home/a%b/kelmar.idx"),
            platform::journal::journal_name("/home/a/b/kelmar.idx"));
  // Writing "%" twice would not be enough: "a%/b" and "a/%b" would both become "a%%%b".
  EXPECT_NE(platform::journal::journal_name("/home/a%/b/kelmar.idx"),
            platform::journal::journal_name("/home/a/%b/kelmar.idx"));
  // The end of the name still reads like the path, so what tells it from the name for "/home/a/b"
  // has to stand further forward.
  EXPECT_TRUE(
      platform::journal::journal_name("/home/a%b/kelmar.idx").ends_with("%a%b%kelmar.idx.journal"));
}

}  // namespace
