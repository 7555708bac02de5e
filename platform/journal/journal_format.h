#pragma once
// The journal file: a fixed opening (its magic and the format version), a header entry naming
// the index file it began from, then one entry a change. Each entry is its payload's length,
// its kind, the payload and a checksum over all three, so that a change cut short by a crash
// and a damaged one are both recognised.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/journal.h"

namespace platform::journal {

inline constexpr std::uint32_t format_version = 1;
inline constexpr std::string_view magic = "KELMARJ\n";
inline constexpr std::size_t opening_size = 12;  // the magic and the version
// A payload longer than this is taken as damage (no line the store holds comes near it).
inline constexpr std::uint32_t longest_payload = 1u << 20;

// The index file as it was when the journal began; size -1 for a missing file.
struct FileIdentity {
  std::string path;
  std::int64_t size_bytes = -1;
  std::int64_t modified_ns = 0;
  std::uint64_t hash = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::string encode_opening(std::uint32_t version = format_version);
std::string encode_header(const FileIdentity& identity);
std::string encode_change(const runtime::JournalChange& change);

enum class Reading {
  whole,          // every entry read
  torn_tail,      // the last entry was cut short (or its checksum fails at the file's end)
  damaged,        // a bad entry before the end: the changes before it were read
  not_a_journal,  // no opening or no header entry
  newer_version,
};

struct ParsedJournal {
  Reading reading = Reading::not_a_journal;
  std::uint32_t version = 0;
  FileIdentity identity;
  std::vector<runtime::JournalChange> changes;
};

ParsedJournal parse_journal(std::string_view bytes);

// The hash the identity keeps of the file's bytes, fed in pieces.
class ContentHash {
 public:
  ContentHash();
  ~ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;
  void add(const char* bytes, std::size_t size);
  std::uint64_t value() const;

 private:
  void* state_;
};

// The journal's name for an index file's full path: the path with "/" as "%", so that it
// says which file it belongs to. A path that holds a "%" of its own, or that would make too
// long a name, is named by a hash of the whole path and the end of that text instead: such a
// name starts with the hash's digits, where the other names start with the "%" of the root,
// so that no two paths share a name.
std::string journal_name(std::string_view index_path);

// The name a journal of that path had in the versions that wrote "%" as itself, which another
// path may share ("/a%b/kelmar.idx" and "/a/b/kelmar.idx"): a journal found under it belongs
// to the path its header names.
std::string former_journal_name(std::string_view index_path);

}  // namespace platform::journal
