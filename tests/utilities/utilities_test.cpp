// The companion utilities on real files in a scratch folder, each run on a pseudo-terminal as
// the tool runner runs it and answered key by key.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/processes/processes.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDirectory;

// One run of a utility: what it wrote, and keys typed once a text has appeared.
class Session {
 public:
  explicit Session(const std::string& utility, int rows = 30) {
    int error = 0;
    child_ = table_.start_on_terminal(std::string(KELMAR_UTILITIES_DIRECTORY) + "/" + utility,
                                      {utility}, {"TERM=xterm", "LANG=C.UTF-8"}, {rows, 80}, error);
    EXPECT_NE(child_, 0) << utility << ": " << error;
  }

  // Waits for the text to appear after what was taken so far; false after a few seconds.
  bool expect(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      std::size_t found = output_.find(text, taken_);
      if (found != std::string::npos) {
        taken_ = found + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline || !read_some()) return false;
    }
  }

  void type(const std::string& keys) { table_.write_keys(child_, keys.data(), keys.size()); }

  // Answers a prompt with a line.
  void answer(const std::string& prompt, const std::string& line) {
    EXPECT_TRUE(expect(prompt)) << "no prompt " << prompt << " in:\n" << output_;
    type(line + "\r");
  }

  // The key that every utility waits for at its end; then its exit.
  int finish() {
    EXPECT_TRUE(expect("Press any key to continue.")) << output_;
    type(" ");
    while (read_some()) {
    }
    return table_.wait(child_).exit_code;
  }

  const std::string& output() const { return output_; }

 private:
  bool read_some() {
    table_.wait_for_output(child_, 50);
    char buffer[4096];
    std::size_t got = 0;
    int error = table_.read_output(child_, buffer, sizeof buffer, got);
    if (error == 0 && got == 0) return false;
    output_.append(buffer, got);
    return true;
  }

  platform::processes::ProcessTable table_;
  int child_ = 0;
  std::string output_;
  std::size_t taken_ = 0;
};

bool present(const fs::path& path) {
  return fs::symlink_status(path).type() != fs::file_type::not_found;
}

// Names that a shell or an option parser would take apart, and non-ASCII ones.
const std::vector<std::string> awkward_names = {"plain",  "two words",  "-rf",
                                                "--help", "Grüße café", " leading blank"};

TEST(Chname, RenamesAnyNameAsTyped) {
  for (const std::string& name : awkward_names) {
    ScratchDirectory scratch;
    scratch.write(name, "contents");
    Session session("chname.exe");
    session.answer("Old name: ", name);
    session.answer("New name: ", name + ".new");
    EXPECT_EQ(session.finish(), 0);
    EXPECT_FALSE(present(scratch.path() / name)) << name;
    EXPECT_EQ(scratch.read(name + ".new"), "contents") << name;
  }
}

TEST(Chname, NeverReplacesAFileAndSaysWhyItCannotRename) {
  ScratchDirectory scratch;
  scratch.write("old", "old contents");
  scratch.write("taken", "taken contents");
  {
    Session session("chname.exe");
    session.answer("Old name: ", "old");
    session.answer("New name: ", "taken");
    EXPECT_TRUE(session.expect("That name is already taken."));
    session.finish();
  }
  EXPECT_EQ(scratch.read("old"), "old contents");
  EXPECT_EQ(scratch.read("taken"), "taken contents");
  {
    Session session("chname.exe");
    session.answer("Old name: ", "missing");
    EXPECT_TRUE(session.expect("No such file or folder."));
    session.finish();
  }
  {
    Session session("chname.exe");
    session.answer("Old name: ", "");
    EXPECT_TRUE(session.expect("Nothing renamed."));
    session.finish();
  }
}

TEST(Erase, ErasesOnlyAfterYes) {
  ScratchDirectory scratch;
  scratch.write("-i recipe", "x");
  {
    Session session("erase.exe");
    session.answer("File to erase: ", "-i recipe");
    EXPECT_TRUE(session.expect("Erase -i recipe? (Y/N) "));
    session.type("n");
    EXPECT_TRUE(session.expect("Nothing erased."));
    session.finish();
  }
  EXPECT_TRUE(present(scratch.path() / "-i recipe"));
  {
    Session session("erase.exe");
    session.answer("File to erase: ", "-i recipe");
    EXPECT_TRUE(session.expect("(Y/N) "));
    session.type("Y");
    EXPECT_TRUE(session.expect("-i recipe is erased."));
    session.finish();
  }
  EXPECT_FALSE(present(scratch.path() / "-i recipe"));
}

TEST(Erase, RefusesAFolderAndAMissingFile) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "folder");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"folder", "it is a folder (use Delete folder)."}, {"missing", "No such file or folder."}};
  for (const auto& [name, message] : cases) {
    Session session("erase.exe");
    session.answer("File to erase: ", name);
    EXPECT_TRUE(session.expect(message)) << name << ":\n" << session.output();
    session.finish();
  }
  EXPECT_TRUE(fs::is_directory(scratch.path() / "folder"));
}

TEST(Dupe, CopiesContentsAndPermissionsIntoANameOrAFolder) {
  ScratchDirectory scratch;
  std::string bytes(300'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  scratch.write("-source file", bytes);
  fs::permissions(scratch.path() / "-source file", fs::perms(0640));
  fs::create_directory(scratch.path() / "into");
  for (const std::string& target : {std::string("copy é"), std::string("into")}) {
    Session session("dupe.exe");
    session.answer("Copy from: ", "-source file");
    session.answer("Copy to:   ", target);
    EXPECT_TRUE(session.expect("Copied 300,000 bytes")) << session.output();
    session.finish();
  }
  EXPECT_EQ(scratch.read("copy é"), bytes);
  EXPECT_EQ(scratch.read("into/-source file"), bytes);
  EXPECT_EQ(fs::status(scratch.path() / "copy é").permissions(), fs::perms(0640));
}

TEST(Dupe, AsksBeforeReplacingAndRefusesToCopyOntoItself) {
  ScratchDirectory scratch;
  scratch.write("new", "new");
  scratch.write("old", "old");
  for (std::string key : {"n", "y"}) {
    Session session("dupe.exe");
    session.answer("Copy from: ", "new");
    session.answer("Copy to:   ", "old");
    EXPECT_TRUE(session.expect("old exists. Replace it? (Y/N) "));
    session.type(key);
    session.finish();
    EXPECT_EQ(scratch.read("old"), key == "n" ? "old" : "new");
  }
  Session session("dupe.exe");
  session.answer("Copy from: ", "new");
  session.answer("Copy to:   ", "./new");
  EXPECT_TRUE(session.expect("Cannot copy new onto itself."));
  session.finish();
  EXPECT_EQ(scratch.read("new"), "new");
}

// A copy that cannot be written whole (here: larger than the child may write, as on a full
// disk) leaves neither the new name nor a temporary file.
TEST(Dupe, AFailedCopyLeavesNothingBehind) {
  ScratchDirectory scratch;
  scratch.write("big", std::string(200'000, 'b'));
  scratch.write("old", "old");
  for (std::string target : {"new", "old"}) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100'000;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    Session session("dupe.exe");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    session.answer("Copy from: ", "big");
    session.answer("Copy to:   ", target);
    if (target == "old") {
      EXPECT_TRUE(session.expect("(Y/N) "));
      session.type("y");
    }
    EXPECT_TRUE(session.expect("Cannot copy big to " + target + ": File too large."))
        << session.output();
    session.finish();
  }
  EXPECT_FALSE(present(scratch.path() / "new"));
  EXPECT_EQ(scratch.read("old"), "old");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++files;
  EXPECT_EQ(files, 2u);
}

TEST(Folders, CreateAndDeleteAFolderAndSayWhyNot) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "full");
  scratch.write("full/recipe", "x");
  scratch.write("a file", "x");
  struct Case {
    std::string utility, prompt, name, message;
  };
  const std::vector<Case> cases = {
      {"newfold.exe", "New folder name: ", "--new folder", "Folder --new folder is created."},
      {"newfold.exe", "New folder name: ", "full", "That name is already taken."},
      {"dropfold.exe", "Folder to delete: ", "--new folder", "Folder --new folder is deleted."},
      {"dropfold.exe", "Folder to delete: ", "full", "The folder is not empty."},
      {"dropfold.exe", "Folder to delete: ", "a file", "it is not a folder."},
      {"dropfold.exe", "Folder to delete: ", "missing", "No such file or folder."},
  };
  for (const Case& test : cases) {
    Session session(test.utility);
    session.answer(test.prompt, test.name);
    EXPECT_TRUE(session.expect(test.message)) << test.utility << " " << test.name << ":\n"
                                              << session.output();
    EXPECT_EQ(session.finish(), 0);
    if (test.name == "--new folder") {
      EXPECT_EQ(fs::is_directory(scratch.path() / test.name), test.utility == "newfold.exe");
    }
  }
  EXPECT_TRUE(present(scratch.path() / "full/recipe"));
}

TEST(Avail, ShowsTheFreeAndTotalBytesOfTheFileSystem) {
  ScratchDirectory scratch;
  struct statvfs disk {};
  ASSERT_EQ(statvfs(".", &disk), 0);
  Session session("avail.exe");
  EXPECT_TRUE(session.expect("Free bytes:  "));
  EXPECT_TRUE(session.expect("Total bytes: "));
  std::string total =
      std::to_string(static_cast<unsigned long long>(disk.f_frsize) * disk.f_blocks);
  std::string shown = session.output().substr(session.output().rfind("Total bytes: ") + 13);
  shown.erase(std::remove(shown.begin(), shown.end(), ','), shown.end());
  EXPECT_EQ(shown.substr(0, total.size()), total);
  session.finish();
}

TEST(Listing, ListsNamesSizesAndFoldersAScreenAtATime) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "a folder");
  scratch.write("recipe.idx", std::string(1234, 'x'));
  scratch.write("evil\x1b[2Jname", "x");
  for (int i = 0; i < 40; ++i) scratch.write("file" + std::to_string(100 + i), "");
  Session session("listing.exe", 30);
  EXPECT_TRUE(session.expect("a folder"));
  EXPECT_TRUE(session.expect("<DIR>"));
  EXPECT_TRUE(session.expect("evil?[2Jname"));
  EXPECT_TRUE(session.expect("-- More --"));
  EXPECT_EQ(session.output().find("file139"), std::string::npos);
  session.type(" ");
  EXPECT_TRUE(session.expect("file139"));
  EXPECT_TRUE(session.expect("1,234"));
  EXPECT_TRUE(session.expect("42 files, 1 folders, 1,235 bytes"));
  session.finish();
  EXPECT_EQ(session.output().find("\x1b[2J"), std::string::npos);
}

}  // namespace
