/*
 * Turns journal changes into checksummed byte entries and back, and derives the names that journal
 * files are kept under. The encoding calls return plain strings, so the writer can join an
 * opening, a header and changes into one block before it touches the disk. Reading is one forward
 * pass that stops at the first entry it cannot accept and keeps the changes decoded before it.
 * Encoder and decoder must agree on each field's width and order.
 */
#include "platform/journal/journal_format.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform::journal {
namespace {

using runtime::JournalChange;
using runtime::JournalChangeKind;

constexpr char header_kind = 'H';
constexpr char put_kind = 'P';
constexpr char sort_kind = 'S';
constexpr char clear_kind = 'C';
constexpr std::size_t entry_overhead = 4 + 1 + 8;  // length, kind, checksum

// Lowest byte first whatever the machine: 261 is stored as 05 01 00 00.
void put_u32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void put_u64(std::string& out, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Works from the last byte down, so 05 01 00 00 gives 1 * 256 + 5 = 261. The caller must have
// checked that at + size lies inside the bytes, as the indexing does not.
std::uint64_t get_le(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int index = size - 1; index >= 0; --index) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
  }
  return value;
}

// The checksum covers the length and kind as well as the payload, so it is taken before its own
// bytes are added. A sort payload of 5 bytes makes an entry of 4 + 1 + 5 + 8 = 18.
std::string entry(char kind, std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + entry_overhead);
  put_u32(out, static_cast<std::uint32_t>(payload.size()));
  out += kind;
  out.append(payload);
  put_u64(out, XXH3_64bits(out.data(), out.size()));
  return out;
}

// Three 8-byte numbers fill the first 24 bytes and the path is whatever follows, so it needs no
// length of its own. A size of -1 survives the trip through the unsigned form.
bool decode_header(std::string_view payload, FileIdentity& identity) {
  if (payload.size() < 24) return false;
  identity.size_bytes = static_cast<std::int64_t>(get_le(payload, 0, 8));
  identity.modified_ns = static_cast<std::int64_t>(get_le(payload, 8, 8));
  identity.hash = get_le(payload, 16, 8);
  identity.path = std::string(payload.substr(24));
  return true;
}

// The checksum covers the bytes but not their meaning, so each kind's shape is checked here; false
// makes the parser report damage.
bool decode_change(char kind, std::string_view payload, JournalChange& change) {
  change = JournalChange{};
  switch (kind) {
    case put_kind:
      if (payload.size() < 8) return false;
      change.kind = JournalChangeKind::put;
      change.slot = static_cast<std::int32_t>(get_le(payload, 0, 4));
      change.record_count = static_cast<std::int32_t>(get_le(payload, 4, 4));
      change.line = std::string(payload.substr(8));
      // A slot or count stored with its top bit set turns negative in the cast and is refused.
      return change.slot >= 0 && change.record_count >= 0;
    case sort_kind:
      if (payload.size() != 5) return false;
      change.kind = JournalChangeKind::sort;
      change.key_offset = static_cast<std::uint32_t>(get_le(payload, 0, 4));
      change.order =
          payload[4] == 0 ? runtime::JournalOrder::ascending : runtime::JournalOrder::descending;
      return true;
    case clear_kind:
      change.kind = JournalChangeKind::clear;
      return payload.empty();
    default:
      return false;
  }
}

}  // namespace

std::string encode_opening(std::uint32_t version) {
  std::string out(magic);
  put_u32(out, version);
  return out;
}

std::string encode_header(const FileIdentity& identity) {
  std::string payload;
  put_u64(payload, static_cast<std::uint64_t>(identity.size_bytes));
  put_u64(payload, static_cast<std::uint64_t>(identity.modified_ns));
  put_u64(payload, identity.hash);
  payload += identity.path;
  return entry(header_kind, payload);
}

std::string encode_change(const JournalChange& change) {
  std::string payload;
  switch (change.kind) {
    case JournalChangeKind::put:
      put_u32(payload, static_cast<std::uint32_t>(change.slot));
      put_u32(payload, static_cast<std::uint32_t>(change.record_count));
      payload += change.line;
      return entry(put_kind, payload);
    case JournalChangeKind::sort:
      put_u32(payload, change.key_offset);
      payload += static_cast<char>(change.order == runtime::JournalOrder::ascending ? 0 : 1);
      return entry(sort_kind, payload);
    case JournalChangeKind::clear:
      return entry(clear_kind, payload);
  }
  return {};
}

ParsedJournal parse_journal(std::string_view bytes) {
  ParsedJournal parsed;
  if (bytes.size() < opening_size || bytes.substr(0, magic.size()) != magic) return parsed;
  parsed.version = static_cast<std::uint32_t>(get_le(bytes, magic.size(), 4));
  if (parsed.version > format_version) {
    parsed.reading = Reading::newer_version;
    return parsed;
  }
  std::size_t at = opening_size;
  bool header_read = false;
  parsed.reading = Reading::whole;
  while (at < bytes.size()) {
    std::size_t left = bytes.size() - at;
    if (left < entry_overhead) {
      parsed.reading = Reading::torn_tail;
      break;
    }
    std::uint64_t length = get_le(bytes, at, 4);
    // A wild length is damage even near the end of the file, where it would otherwise pass for a
    // torn entry.
    if (length > longest_payload) {
      parsed.reading = Reading::damaged;
      break;
    }
    std::size_t size = static_cast<std::size_t>(length) + entry_overhead;
    if (size > left) {
      parsed.reading = Reading::torn_tail;
      break;
    }
    std::uint64_t stored = get_le(bytes, at + size - 8, 8);
    bool last = size == left;
    if (XXH3_64bits(bytes.data() + at, size - 8) != stored) {
      // With an entry of 18 bytes and 18 left, a bad checksum may be a write cut short; with more
      // bytes after the entry it is taken for damage.
      parsed.reading = last ? Reading::torn_tail : Reading::damaged;
      break;
    }
    char kind = bytes[at + 4];
    std::string_view payload = bytes.substr(at + 5, static_cast<std::size_t>(length));
    if (!header_read) {
      if (kind != header_kind || !decode_header(payload, parsed.identity)) {
        parsed.reading = Reading::not_a_journal;
        return parsed;
      }
      header_read = true;
    } else {
      JournalChange change;
      if (!decode_change(kind, payload, change)) {
        parsed.reading = Reading::damaged;
        break;
      }
      parsed.changes.push_back(std::move(change));
    }
    at += size;
  }
  // Overrides a torn or damaged result: without a header the file names no index to belong to.
  if (!header_read) parsed.reading = Reading::not_a_journal;
  return parsed;
}

// The state is held as void* so that the header needs no xxhash include; the methods cast it back.
ContentHash::ContentHash() : state_(XXH3_createState()) {
  XXH3_64bits_reset(static_cast<XXH3_state_t*>(state_));
}

ContentHash::~ContentHash() {
  XXH3_freeState(static_cast<XXH3_state_t*>(state_));
}

void ContentHash::add(const char* bytes, std::size_t size) {
  XXH3_64bits_update(static_cast<XXH3_state_t*>(state_), bytes, size);
}

std::uint64_t ContentHash::value() const {
  return XXH3_64bits_digest(static_cast<const XXH3_state_t*>(state_));
}

namespace {

constexpr std::size_t longest_kept = 180;

std::string with_slashes_as_percents(std::string_view index_path) {
  std::string name;
  for (char character : index_path) name += character == '/' ? '%' : character;
  return name;
}

std::string hashed_name(std::string_view index_path, const std::string& readable) {
  char hash[24];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(XXH3_64bits(index_path.data(), index_path.size())));
  // Keeps the end of the path, where the file's own name is. The 16 digits and the dash take 17 of
  // the 180 characters, leaving 163; with the ending the name has at most 188.
  std::size_t kept = std::min(readable.size(), longest_kept - 17);
  return std::string(hash) + "-" + readable.substr(readable.size() - kept) + ".journal";
}

}  // namespace

std::string journal_name(std::string_view index_path) {
  std::string readable = with_slashes_as_percents(index_path);
  if (readable.size() > longest_kept || index_path.find('%') != std::string_view::npos) {
    return hashed_name(index_path, readable);
  }
  return readable + ".journal";
}

std::string former_journal_name(std::string_view index_path) {
  std::string readable = with_slashes_as_percents(index_path);
  if (readable.size() > longest_kept) return hashed_name(index_path, readable);
  return readable + ".journal";
}

}  // namespace platform::journal
