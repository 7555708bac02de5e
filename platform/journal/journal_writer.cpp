/*
 * Keeps the journal of one run in the state directory and looks after the rescue folder beside it.
 * A journal begins with open, which settles what an earlier run left behind; start then carries
 * that run's changes over or drops them, and append writes each new change through to the disk.
 * What a call may do hangs on state_, while handle_ holds the file and its lock. At the end the
 * file is either removed, once the index is saved, or left for a later run to recover. The two
 * rescue functions at the end stand apart from the class and share only the folder.
 */
#include "platform/journal/journal_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/files/file_service.h"
#include "platform/files/safe_save.h"
#include "platform/system/xdg_dirs.h"

namespace platform::journal {
namespace {

using files::file_service;
using runtime::FileStatus;
using runtime::JournalFound;
using runtime::JournalLeftover;

// Only the owner may enter the folder or read the journal, which holds lines of the index.
constexpr unsigned private_directory_bits = 0700;
constexpr unsigned private_file_bits = 0600;
constexpr std::size_t hash_piece = 1 << 20;

FileStatus failure(int error_number, const std::string& where) {
  return {error_number, where + ": " + files::error_text(error_number)};
}

// Makes the folder and the ones above it, as mkdir -p does.
FileStatus make_directories(const std::string& path) {
  // For "/a/b/c" this makes "/a", "/a/b" and "/a/b/c" in turn. The search starts at 1 to pass over
  // the root's slash, and on the last round slash is npos, so the part is the whole path.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    int error = file_service().make_directory(part, private_directory_bits);
    if (error != 0 && error != EEXIST) return failure(error, part);
    if (slash == std::string::npos) break;
  }
  // EEXIST is also the answer when a plain file has the name, so the last part is looked at again.
  // Links are followed, so a link to a folder will do.
  files::FileInfo info;
  if (int error = file_service().inspect(path, files::FollowLinks::yes, info)) {
    return failure(error, path);
  }
  if (info.kind != files::FileKind::directory) return failure(ENOTDIR, path);
  return {};
}

// The callers return this with state_ closed, so start and append then do nothing and report
// success: the run goes on without a journal.
JournalLeftover refusal(JournalFound found, std::string reason) {
  JournalLeftover leftover;
  leftover.found = found;
  leftover.reason = std::move(reason);
  return leftover;
}

// Any negative size becomes -1 with a time of 0, the same values identity_of gives a missing file,
// so that the two can be compared. The hash stays 0 until it is needed.
FileIdentity identity_as_loaded(const std::string& path, const runtime::LoadedFile& loaded) {
  return {path, std::max<std::int64_t>(loaded.size_bytes, -1),
          loaded.size_bytes < 0 ? 0 : loaded.modified_ns};
}

// A file system's times may move on in steps this long (FAT's are two seconds).
constexpr std::int64_t coarse_tick_ns = 3'000'000'000;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

enum class Same { no, yes };

// Compares the text only: "/a/./b" and "/a/x/../b" both match "/a/b", but a link and its target do
// not match.
Same same_path(const std::string& one, const std::string& other) {
  return std::filesystem::path(one).lexically_normal() ==
                 std::filesystem::path(other).lexically_normal()
             ? Same::yes
             : Same::no;
}

// Gives `from` the name `to` unless something has that name already (EEXIST then): by a link,
// which never replaces, or where the file system has none by a rename after a look.
int move_unless_taken(const std::string& from, const std::string& to) {
  int error = file_service().link(from, to);
  if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP) {
    files::FileInfo info;
    file_service().inspect(to, files::FollowLinks::no, info);
    return info.kind == files::FileKind::missing ? file_service().rename(from, to) : EEXIST;
  }
  // The link gave the file a second name, so the first can go. A handle open on the file, and its
  // lock, stay with it through the change of name.
  if (error == 0) file_service().remove(from);
  return error;
}

std::tm local_time(std::int64_t seconds) {
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&time, &parts);
  return parts;
}

// strftime returns 0 when the text does not fit, which gives an empty string here.
std::string formatted(const std::tm& parts, const char* format) {
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, length);
}

// The journal is named after this path, so a relative one must not depend on where the run was
// started. Dots and links in it are left as they are; an unknown current directory counts as "/".
std::string absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string directory;
  if (file_service().current_directory(directory) != 0 || directory.empty()) directory = "/";
  if (directory.back() != '/') directory += '/';
  return directory + path;
}

// Anything but a regular file, with links followed, keeps the size of -1 and so counts as missing.
FileIdentity identity_of(const std::string& path) {
  FileIdentity identity;
  identity.path = path;
  files::FileInfo info;
  if (file_service().inspect(path, files::FollowLinks::yes, info) == 0 &&
      info.kind == files::FileKind::regular) {
    identity.size_bytes = info.size_bytes;
    identity.modified_ns = info.modified_ns;
  }
  return identity;
}

// The hash of the file's bytes; 0 for a missing file or one that cannot be read.
std::uint64_t hash_of_file(const std::string& path, std::int64_t size_bytes) {
  // The size serves only to tell a missing file; the reading goes on to the file's end whatever
  // its length.
  if (size_bytes < 0) return 0;
  int handle = -1;
  if (file_service().open(path, files::OpenKind::read, 0, handle) != 0) return 0;
  ContentHash hash;
  std::vector<char> buffer(hash_piece);
  for (;;) {
    std::size_t got = 0;
    if (file_service().read(handle, buffer.data(), buffer.size(), got) != 0) {
      file_service().close(handle);
      return 0;
    }
    if (got == 0) break;
    hash.add(buffer.data(), got);
  }
  file_service().close(handle);
  return hash.value();
}

// Adds to what bytes already holds and may leave part of the file there on failure. The handle
// stays open either way, for the caller to close.
bool read_whole(int handle, std::string& bytes) {
  std::vector<char> buffer(65536);
  for (;;) {
    std::size_t got = 0;
    if (file_service().read(handle, buffer.data(), buffer.size(), got) != 0) return false;
    if (got == 0) return true;
    bytes.append(buffer.data(), got);
  }
}

// A journal's temporary that a run killed between making it and naming it left behind: ours
// (by owner), a plain file, and its process gone.
bool stale_temporary(const std::string& directory, const files::DirectoryEntry& entry) {
  constexpr std::string_view marker = ".journal.new-";
  // The last marker counts, as the index's own name may contain the same text.
  // "%a%k.idx.journal.new-412" gives the digits "412".
  std::size_t at = entry.name.rfind(marker);
  if (at == std::string::npos || at == 0) return false;
  std::string_view digits = std::string_view(entry.name).substr(at + marker.size());
  // At most nine digits, so that stol cannot overflow, and no sign is let through.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  long process = std::stol(std::string(digits));
  return process > 0 && files::left_by_ended_process(directory + "/" + entry.name, process);
}

// Tidying only: a folder that cannot be listed or a file that cannot be removed does not stop the
// journal being made.
void remove_stale_temporaries(const std::string& directory) {
  std::vector<files::DirectoryEntry> entries;
  if (file_service().list_directory(directory, entries) != 0) return;
  for (const files::DirectoryEntry& entry : entries) {
    if (stale_temporary(directory, entry)) file_service().remove(directory + "/" + entry.name);
  }
}

std::string rescue_folder() {
  std::string directory = state_directory();
  return directory.empty() ? directory : directory + "/rescued";
}

}  // namespace

std::string state_directory() {
  std::optional<std::string> state = system::xdg_base_directory(system::XdgBase::state);
  return state ? *state + "/kelmar" : std::string();
}

JournalWriter::~JournalWriter() {
  let_go();
}

// Closing the handle gives up the lock, but the file stays on disk. With own_file_ cleared, a
// later remove_own_file cannot delete a file this run no longer holds. The state ends as closed,
// so a caller that wants another one sets it after this call.
void JournalWriter::let_go() {
  if (handle_ >= 0) file_service().close(handle_);
  handle_ = -1;
  state_ = State::closed;
  own_file_ = false;
}

// Removed while the lock is still held, so that no other run can take it up in between. A leftover
// is not this run's own, so it is only let go.
void JournalWriter::remove_own_file() {
  if (own_file_) file_service().remove(journal_path_);
  let_go();
}

// Ends whatever journal was held before, deleting it if this run made it, so the earlier index
// must be saved or given up by then. The steps go from the journal's own name to its former one,
// then to what the bytes say; the result leaves state_ as closed, leftover or pending.
JournalLeftover JournalWriter::open(const std::string& index_path,
                                    const runtime::LoadedFile* loaded) {
  remove_own_file();
  hashed_ = false;
  identity_ = loaded != nullptr ? identity_as_loaded(absolute(index_path), *loaded)
                                : identity_of(absolute(index_path));
  noted_at_ns_ = now_ns();
  // Only its bytes can tell a later change of a file changed just now, so they are hashed now.
  if (may_change_unseen()) {
    identity_.hash = hash_of_file(identity_.path, identity_.size_bytes);
    hashed_ = true;
  }
  directory_ = state_directory();
  if (directory_.empty()) {
    return refusal(JournalFound::unavailable, "neither XDG_STATE_HOME nor HOME is set");
  }
  journal_path_ = directory_ + "/" + journal_name(identity_.path);

  // With no journal there, this look is all a load costs the journal until the first change.
  // The index's size and time are those its load found (else it is looked at above), not
  // those of the first change, so that a file another program changes in between is never
  // taken for the one that was loaded.
  LeftoverFile file = read_leftover(journal_path_);
  if (file.missing()) file = take_former_journal();
  // In both refusals read_leftover has already closed the handle, so there is nothing to release.
  if (file.in_use) return refusal(JournalFound::in_use, "another Kelmar has this index open");
  if (!file.status.ok()) return refusal(JournalFound::unavailable, file.status.error_text);
  if (file.missing()) {
    state_ = State::pending;
    return {};
  }
  ParsedJournal parsed = parse_journal(file.bytes);
  // The handle is not in handle_ yet, so it is closed here by hand. The newer journal stays
  // untouched, and as state_ is closed this run writes none of its own.
  if (parsed.reading == Reading::newer_version) {
    file_service().close(file.handle);
    return refusal(JournalFound::newer_version, "its journal comes from a newer Kelmar");
  }
  // From here on handle_ owns the handle, and let_go is what closes it.
  handle_ = file.handle;
  state_ = State::leftover;
  if (parsed.reading == Reading::not_a_journal) return move_aside_unreadable(file.modified_s);
  // If the other path's name is already taken, the journal stays here and is offered as a leftover
  // below; its path differs, so any changes in it are reported as made to a changed file.
  if (belongs_elsewhere(parsed.identity) && give_back(parsed.identity)) {
    let_go();
    state_ = State::pending;
    return {};
  }
  return leftover_of(std::move(parsed), file.modified_s);
}

bool JournalWriter::may_change_unseen() const {
  // With a file changed at second 10 and noted at second 12, 10 > 12 - 3 holds, so another write
  // could still land on the same time. Noted at second 14 it does not hold, and size and time are
  // enough.
  return identity_.size_bytes >= 0 && identity_.modified_ns > noted_at_ns_ - coarse_tick_ns;
}

// Answers not_read when there was no index to begin with, when another path is asked about, or
// when the file is gone now.
runtime::IndexOnDisk JournalWriter::index_on_disk(const std::string& index_path) const {
  if (identity_.size_bytes < 0 || same_path(absolute(index_path), identity_.path) == Same::no) {
    return runtime::IndexOnDisk::not_read;
  }
  FileIdentity now = identity_of(identity_.path);
  if (now.size_bytes < 0) return runtime::IndexOnDisk::not_read;
  bool same = now.size_bytes == identity_.size_bytes && now.modified_ns == identity_.modified_ns;
  // Equal size and time prove nothing for a file changed just before it was noted, so the bytes
  // decide. The hash is there to compare with because open takes it under this same condition.
  if (same && may_change_unseen()) {
    same = hash_of_file(identity_.path, identity_.size_bytes) == identity_.hash;
  }
  return same ? runtime::IndexOnDisk::as_read : runtime::IndexOnDisk::changed;
}

// The result is one of four: missing, in use, failed, or held open and locked with its bytes. Only
// the last has a handle, which the caller must then close or keep.
JournalWriter::LeftoverFile JournalWriter::read_leftover(const std::string& path) {
  LeftoverFile file;
  files::FileInfo info;
  if (int error = file_service().inspect(path, files::FollowLinks::no, info)) {
    file.status = failure(error, directory_);
    return file;
  }
  if (info.kind == files::FileKind::missing) return file;
  int handle = -1;
  if (int error = file_service().open(path, files::OpenKind::read, 0, handle)) {
    file.status = failure(error, path);
    return file;
  }
  // Locked before reading, so that the bytes are not those of a journal another run is still
  // adding to.
  if (file_service().lock_exclusive(handle) == EWOULDBLOCK) {
    file_service().close(handle);
    file.in_use = true;
    return file;
  }
  files::FileInfo journal_info;
  if (!read_whole(handle, file.bytes) || file_service().inspect_handle(handle, journal_info) != 0) {
    file_service().close(handle);
    file.status = {EIO, "the journal " + path + " cannot be read"};
    return file;
  }
  file.handle = handle;
  file.modified_s = journal_info.modified_ns / 1'000'000'000;
  return file;
}

// The two names differ only for a path that holds a "%" and is not too long: "/a%b/k.idx" was
// "%a%b%k.idx.journal" and is now named by its hash. An empty result reads as missing, so open
// goes on to a fresh journal.
JournalWriter::LeftoverFile JournalWriter::take_former_journal() {
  std::string former = directory_ + "/" + former_journal_name(identity_.path);
  if (former == journal_path_) return {};
  LeftoverFile file = read_leftover(former);
  if (file.missing() || file.in_use || !file.status.ok()) return file;
  // Another path's journal under the name they share stays where it is for that path.
  ParsedJournal parsed = parse_journal(file.bytes);
  // A journal from a newer version is returned by the parser without its identity, so its path
  // does not match and it stays where it is.
  bool ours = parsed.reading != Reading::not_a_journal && parsed.identity.path == identity_.path;
  if (!ours || move_unless_taken(former, journal_path_) != 0) {
    file_service().close(file.handle);
    return {};
  }
  return file;
}

// Both tests are needed: if the two paths lead to the same name, there is no other place to move
// the journal to.
bool JournalWriter::belongs_elsewhere(const FileIdentity& found) const {
  return found.path != identity_.path && journal_name(found.path) != journal_name(identity_.path);
}

bool JournalWriter::give_back(const FileIdentity& found) {
  return move_unless_taken(journal_path_, directory_ + "/" + journal_name(found.path)) == 0;
}

JournalLeftover JournalWriter::move_aside_unreadable(std::int64_t modified_s) {
  // Kept with the rescue copies for whoever wants to look at it; the new journal takes its
  // name.
  std::string moved = rescue_folder() + "/" +
                      formatted(local_time(modified_s), "%Y-%m-%d_%H-%M-%S_") +
                      journal_name(identity_.path);
  // The folder must exist before the rename into it.
  FileStatus made = make_directories(rescue_folder());
  int error = made.ok() ? file_service().rename(journal_path_, moved) : made.error_number;
  // Done on both ways out. After a failed move the state stays closed and the file keeps its name,
  // so nothing is written over it.
  let_go();
  if (error != 0) {
    return refusal(JournalFound::unavailable, failure(error, journal_path_).error_text);
  }
  state_ = State::pending;
  JournalLeftover leftover;
  leftover.found = JournalFound::unreadable;
  leftover.moved_to = moved;
  return leftover;
}

// Leaves state_ at leftover with the file locked; start is what decides its fate. A torn tail is
// not reported, only damage before the end.
JournalLeftover JournalWriter::leftover_of(ParsedJournal parsed, std::int64_t modified_s) {
  JournalLeftover leftover;
  leftover.date_text = formatted(local_time(modified_s), "%m/%d/%Y");
  leftover.time_text = formatted(local_time(modified_s), "%H:%M:%S");
  leftover.changes = std::move(parsed.changes);
  leftover.damaged = parsed.reading == Reading::damaged;
  // Without changes there is nothing to recover, so the index is not hashed and found keeps its
  // default.
  if (leftover.changes.empty()) return leftover;
  bool same = parsed.identity.path == identity_.path &&
              parsed.identity.size_bytes == identity_.size_bytes &&
              parsed.identity.modified_ns == identity_.modified_ns;
  // The whole index is read only once path, size and time agree. The hash is kept, so that create
  // need not take it again.
  if (same) {
    identity_.hash = hash_of_file(identity_.path, identity_.size_bytes);
    hashed_ = true;
    same = parsed.identity.hash == identity_.hash;
  }
  leftover.found = same ? JournalFound::same_file : JournalFound::file_changed;
  return leftover;
}

// Carried changes are written to a new journal that replaces the leftover, now under the identity
// of the index as loaded. With none, the leftover is dropped and the file waits for the first
// append. In the other states nothing happens.
FileStatus JournalWriter::start(std::span<const runtime::JournalChange> carried) {
  if (state_ == State::leftover) {
    if (carried.empty()) {
      file_service().remove(journal_path_);
      let_go();
      state_ = State::pending;
      return {};
    }
    return create(carried, Replace::yes);
  }
  if (state_ == State::pending && !carried.empty()) return create(carried, Replace::no);
  return {};
}

// The first change makes the file, with that change as its only entry. A change that arrives while
// closed, broken or still at a leftover is dropped and reported as a success, so start has to come
// before this.
FileStatus JournalWriter::append(const runtime::JournalChange& change) {
  if (state_ == State::pending) return create({&change, 1}, Replace::no);
  if (state_ != State::writing) return {};
  FileStatus status = write_and_sync(encode_change(change));
  // A failed write may leave half an entry behind. The parser stops there, so changes added after
  // it could not be read back.
  if (!status.ok()) state_ = State::broken;
  return status;
}

void JournalWriter::close_saved() {
  remove_own_file();
}

void JournalWriter::let_go_unsaved() {
  let_go();
}

// Writes to handle_, so create has to put the new file there first. The sync means that a success
// is reported only once the data has been handed to the disk.
FileStatus JournalWriter::write_and_sync(const std::string& bytes) {
  if (int error = file_service().write(handle_, bytes.data(), bytes.size())) {
    return failure(error, journal_path_);
  }
  if (int error = file_service().sync_data(handle_)) return failure(error, journal_path_);
  return {};
}

// Builds the whole journal under a temporary name, then gives it the real one: by replacing a
// leftover, or only if the name is free. On failure the temporary is removed, a leftover keeps its
// file, and the state is broken until the next open.
FileStatus JournalWriter::create(std::span<const runtime::JournalChange> carried, Replace replace) {
  if (FileStatus made = make_directories(directory_); !made.ok()) {
    // A leftover held open stays as it is, for a later run.
    let_go();
    state_ = State::broken;
    return made;
  }
  remove_stale_temporaries(directory_);
  // Hashed once: here at the first change, unless the leftover's check already did.
  if (!hashed_) identity_.hash = hash_of_file(identity_.path, identity_.size_bytes);
  std::string bytes = encode_opening() + encode_header(identity_);
  for (const runtime::JournalChange& change : carried) bytes += encode_change(change);

  // Written whole under a name of its own and locked before it takes the journal's name, so
  // that no other run ever finds it half made or unlocked.
  std::string temporary = journal_path_ + ".new-" + std::to_string(::getpid());
  // An earlier process may have had the same number, and create_new would fail on a file it left.
  file_service().remove(temporary);
  int handle = -1;
  if (int error =
          file_service().open(temporary, files::OpenKind::create_new, private_file_bits, handle)) {
    let_go();
    state_ = State::broken;
    return failure(error, temporary);
  }
  file_service().lock_exclusive(handle);
  // The leftover's handle stays open until the new file has its name, so its lock is held all
  // through the change.
  int old_handle = handle_;
  handle_ = handle;
  FileStatus status = write_and_sync(bytes);
  if (status.ok()) {
    int error = 0;
    if (replace == Replace::yes) {
      // The rename swaps the files in one step, so a crash leaves either the leftover or the
      // complete new journal under the name.
      error = file_service().rename(temporary, journal_path_);
    } else {
      // A journal that another run made meanwhile is left alone.
      error = move_unless_taken(temporary, journal_path_);
    }
    if (error == EEXIST) {
      status = {EEXIST, "another Kelmar has this index open"};
    } else if (error != 0) {
      status = failure(error, journal_path_);
    }
  }
  if (!status.ok()) {
    file_service().close(handle);
    file_service().remove(temporary);
    // Put back so that let_go closes the leftover's handle; the new one is closed already.
    handle_ = old_handle;
    let_go();
    state_ = State::broken;
    return status;
  }
  // Without the folder synced the journal's name may not outlive a crash: said, and the
  // journal goes on, since its changes still reach the file.
  int directory_error = file_service().sync_directory(directory_);
  if (old_handle >= 0) file_service().close(old_handle);
  own_file_ = true;
  state_ = State::writing;
  // Reported although the state is writing: the caller may show it, and append still works.
  if (directory_error != 0) return failure(directory_error, directory_);
  return {};
}

// Only picks a free name and makes the folder; the file itself is left to the caller.
FileStatus rescue_file_path(std::string_view index_name, std::string& path) {
  std::string directory = rescue_folder();
  if (directory.empty()) return {ENOENT, "neither XDG_STATE_HOME nor HOME is set"};
  if (FileStatus made = make_directories(directory); !made.ok()) return made;
  std::size_t slash = index_name.rfind('/');
  std::string name(slash == std::string_view::npos ? index_name : index_name.substr(slash + 1));
  if (name.empty()) name = "kelmar.idx";
  // Compared in lower case, so "Work.IDX" keeps its name while "work" becomes "work.idx". A name
  // under four characters gets the ending as well.
  std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ending != ".idx") name += ".idx";
  const std::string stamped =
      directory + "/" + formatted(local_time(std::time(nullptr)), "%Y-%m-%d_%H-%M-%S");
  // A second copy within the same second has "-2" after the time, the next "-3", until a name is
  // free.
  for (int number = 1;; ++number) {
    std::string suffix = number == 1 ? "" : "-" + std::to_string(number);
    path.assign(stamped).append(suffix).append("_").append(name);
    files::FileInfo info;
    if (int error = file_service().inspect(path, files::FollowLinks::no, info)) {
      return failure(error, path);
    }
    if (info.kind == files::FileKind::missing) return {};
  }
}

void prune_rescue_files(int kept, std::int64_t most_bytes) {
  std::string directory = rescue_folder();
  if (directory.empty()) return;
  std::vector<files::DirectoryEntry> entries;
  if (file_service().list_directory(directory, entries) != 0) return;
  struct Copy {
    std::int64_t modified_ns;
    std::string name;
    std::int64_t size_bytes;
  };
  std::vector<Copy> copies;
  for (const files::DirectoryEntry& entry : entries) {
    // Folders and links are neither counted nor removed. Journals moved aside as unreadable lie
    // here too and count like the copies.
    if (entry.kind != files::FileKind::regular) continue;
    files::FileInfo info;
    file_service().inspect(directory + "/" + entry.name, files::FollowLinks::no, info);
    copies.push_back({info.modified_ns, entry.name, std::max<std::int64_t>(info.size_bytes, 0)});
  }
  // Newest first; equal times are settled by name, so the order does not depend on the listing.
  std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
    return a.modified_ns != b.modified_ns ? a.modified_ns > b.modified_ns : a.name > b.name;
  });
  std::int64_t free_bytes = 0;
  if (file_service().free_space(directory, free_bytes) == 0) {
    // The limit shrinks on a full disk. With 100 allowed and 600 free it is 60, so copies of 30,
    // 20 and 15 keep the first two, 50 in all, and the third goes with everything older. If the
    // free space is unknown, the given limit stands.
    most_bytes = std::min(most_bytes, free_bytes / 10);
  }
  // The newest always stays; the older ones while they fit, up to the first that does not.
  std::size_t keep = std::min<std::size_t>(copies.size(), 1);
  std::int64_t held = keep == 0 ? 0 : copies.front().size_bytes;
  while (keep < copies.size() && keep < static_cast<std::size_t>(std::max(kept, 1)) &&
         held + copies[keep].size_bytes <= most_bytes) {
    held += copies[keep++].size_bytes;
  }
  for (std::size_t index = keep; index < copies.size(); ++index) {
    file_service().remove(directory + "/" + copies[index].name);
  }
}

}  // namespace platform::journal
