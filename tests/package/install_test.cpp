// Kelmar installed into a fresh prefix, as `cmake --install` lays it out, and run from a folder
// that holds nothing of Kelmar's: it finds its help file and its utilities where they were
// installed, and its desktop files pass the desktop's own checks.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "tests/package/png_reader.h"
#include "tests/support/screen_text.h"

namespace fs = std::filesystem;

namespace {

using testing_support::screen_shows;

// std::system hands back a wait status, so the exit code has to be unpacked from it. A shell ended
// by a signal, or one that couldn't be started, gives -1, which no exit code can equal.
int shell_status(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_tool(const std::string& name) {
  return shell_status("command -v " + name + " >/dev/null 2>&1") == 0;
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened reads as an empty
// string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the six X's, so it needs a buffer that can be changed.
    std::string pattern = (fs::temp_directory_path() / "kelmar_install_XXXXXX").string();
    root_ = new fs::path(::mkdtemp(pattern.data()));
    // The result is only stored here. SetUp asserts it before each test, so a failed installation
    // stops every test body and prints the log.
    install_status_ =
        shell_status("cmake --install " KELMAR_BUILD_DIR " --prefix " + prefix().string() + " >" +
                     (*root_ / "install.log").string() + " 2>&1");
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
  }
  void SetUp() override { ASSERT_EQ(install_status_, 0) << read_file(*root_ / "install.log"); }

  static fs::path prefix() { return *root_ / "prefix"; }

  // A folder of its own for one run, empty, which is also the run's HOME.
  static fs::path empty_folder(const std::string& name) {
    // A folder that already exists is kept with its contents, so each run needs a name not used
    // before in the suite.
    fs::path folder = *root_ / name;
    fs::create_directories(folder);
    return folder;
  }

  // Runs the installed program headless in `folder` on the script; the shots it names are
  // written into the folder's parent, outside the collection.
  static int run_installed(const fs::path& folder, const std::string& script,
                           const std::string& options = "") {
    std::ofstream(folder.parent_path() / (folder.filename().string() + ".script")) << script;
    return shell_status("cd " + folder.string() + " && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME" +
                        " -u KELMAR_PRINTER HOME=" + folder.string() +
                        " XDG_STATE_HOME=" + (*root_ / "state").string() + " " +
                        (prefix() / "bin/kelmar").string() + " --headless " + options +
                        " --script ../" + folder.filename().string() + ".script >/dev/null 2>&1");
  }

  // Null until SetUpTestSuite sets it; TearDownTestSuite removes the tree and then frees the path.
  static fs::path* root_;
  static int install_status_;
};

fs::path* Installed::root_ = nullptr;
int Installed::install_status_ = -1;

TEST_F(Installed, LaysOutTheProgramItsUtilitiesAndItsDesktopFiles) {
  std::vector<std::string> files = {"bin/kelmar",
                                    "share/kelmar/kelmar.doc",
                                    "share/doc/kelmar/examples/kelmar.idx",
                                    "share/applications/kelmar.desktop",
                                    "share/mime/packages/kelmar.xml",
                                    "share/metainfo/org.kelmar.kelmar.metainfo.xml",
                                    "share/man/man1/kelmar.1.gz",
                                    "share/bash-completion/completions/kelmar",
                                    "share/fish/vendor_completions.d/kelmar.fish",
                                    "share/zsh/vendor-completions/_kelmar",
                                    "share/lintian/overrides/kelmar"};
  for (const char* utility :
       {"avail", "chname", "erase", "dupe", "newfold", "dropfold", "listing"}) {
    files.push_back(std::string("libexec/kelmar/") + utility + ".exe");
  }
  for (const char* module : {"pdf_renderer", "print_service", "terminal"}) {
    files.push_back(std::string("libexec/kelmar/") + module + ".so");
  }
  for (int size : {16, 32, 48, 64, 128, 256}) {
    files.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                    "/apps/kelmar.png");
  }
  for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
  EXPECT_EQ(shell_status((prefix() / "bin/kelmar").string() + " --version >/dev/null"), 0);
}

TEST_F(Installed, HelpAndEveryUtilityAreFoundFromAnEmptyFolder) {
  struct Run {
    std::string name;
    std::string key;
    std::string shows;  // what the screen shows once it runs
  };
  // The name serves for the folder, the script and the screenshot of a run, so no two entries may
  // share one.
  const std::vector<Run> runs = {
      {"help", "Alt+H", "KELMAR v3.3  -  HELP"},
      {"avail", "Alt+B", "Free Bytes"},
      {"chname", "Alt+N", "Old name:"},
      {"erase", "Alt+E", "File to erase:"},
      {"dupe", "Alt+K", "Copy from:"},
      {"newfold", "Alt+T", "New folder name:"},
      {"dropfold", "Alt+L", "Folder to delete:"},
      {"listing", "Alt+D", "Directory"},
  };
  // Side by side: a run that ends while its utility waits for a key takes a second or two.
  std::vector<std::future<int>> ends;
  for (const Run& run : runs) {
    fs::path folder = empty_folder(run.name);
    std::string shot = (folder.parent_path() / (run.name + ".png")).string();
    // The copies are needed because the folder and the shot's path end with this pass of the loop
    // while the thread goes on. With launch::async the runs start now; a deferred one would wait
    // for get() and they would go one after another.
    ends.push_back(std::async(std::launch::async, [=] {
      return run_installed(folder, "key Space\nkey " + run.key + "\nwait 10\nshot " + shot + "\n");
    }));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i].name);
    // get() waits for the program to end, so the screenshot is finished before it is read. If an
    // assertion below leaves the test early, the destructors of the remaining futures still wait
    // for their runs, before the folders are removed.
    EXPECT_EQ(ends[i].get(), 0);
    std::optional<platform::Framebuffer> screen =
        testing_support::read_screenshot((*root_ / (runs[i].name + ".png")).string());
    ASSERT_TRUE(screen.has_value());
    EXPECT_TRUE(screen_shows(*screen, runs[i].shows));
    EXPECT_FALSE(screen_shows(*screen, "can't find"));
    EXPECT_FALSE(screen_shows(*screen, "must be"));
    // The collection folder keeps only what the user makes there.
    for (const fs::directory_entry& entry : fs::directory_iterator(*root_ / runs[i].name)) {
      ADD_FAILURE() << "left in the collection: " << entry.path().filename();
    }
  }
}

// The PDF renderer is a module beside the program, which it finds from where it lies.
TEST_F(Installed, PrintsAPdfFromAnEmptyFolder) {
  fs::path folder = empty_folder("pdf");
  std::ofstream(folder / "kelmar.idx")
      << "Apple pie                    Dessert          Grandma                     7\r\n";
  EXPECT_EQ(run_installed(folder, "key Space\nkey Alt+P\nkey i\n", "--printer pdf:out.pdf"), 0);
  EXPECT_EQ(read_file(folder / "out.pdf").substr(0, 5), "%PDF-");
}

TEST_F(Installed, StartsInAWindowWithoutNoiseOnAMachineWithoutSound) {
  fs::path folder = empty_folder("quiet");
  // A tools directory that is not there: the alert rings the bell, which opens the sound.
  std::ofstream(folder / "kelmar.cfg") << "nowhere/\r\n";
  std::ofstream(*root_ / "quiet.script") << "key Space\nkey Alt+B\nwait 5\nkey Enter\nkey Alt+X\n";
  fs::path errors = *root_ / "quiet.errors";
  // Unlike run_installed, this goes without --headless, so the window code runs, on SDL's dummy
  // video driver. A program that hangs is ended by timeout after 60 seconds with a status other
  // than 0. Only the error stream is kept, as that is what must be empty.
  int status = shell_status("cd " + folder.string() + " && HOME=" + folder.string() +
                            " XDG_STATE_HOME=" + (*root_ / "state").string() +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=alsa timeout 60 " +
                            (prefix() / "bin/kelmar").string() + " --script ../quiet.script" +
                            " >/dev/null 2>" + errors.string());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(errors), "");
}

// Whether a tool that passes may still say something, or its saying anything is a warning.
enum class Output { may_speak, is_a_warning };

// As the desktop opens a file with the entry: its Exec line with %f given the file, which is
// loaded in place of the collection (Size counts its records).
TEST_F(Installed, TheDesktopEntryOpensTheFileItIsGiven) {
  std::string entry = read_file(prefix() / "share/applications/kelmar.desktop");
  std::size_t exec = entry.find("\nExec=");
  ASSERT_NE(exec, std::string::npos) << entry;
  std::string command = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
  ASSERT_NE(command.find(" %f"), std::string::npos) << command;
  fs::path books = empty_folder("books");
  std::ofstream(books / "soups.idx", std::ios::binary)
      << read_file(prefix() / "share/doc/kelmar/examples/kelmar.idx");
  command.replace(command.find("%f"), 2, (books / "soups.idx").string());
  command.replace(0, command.find(' '), (prefix() / "bin/kelmar").string());
  fs::path shot = *root_ / "opened.png";
  std::ofstream(*root_ / "opened.script") << "key Space\nkey Alt+Z\nshot " << shot.string() << "\n";
  fs::path home = empty_folder("entry-home");
  EXPECT_EQ(shell_status("cd / && env -u XDG_DATA_HOME HOME=" + home.string() + " " + command +
                         " --headless --script " + (*root_ / "opened.script").string() +
                         " >/dev/null 2>&1"),
            0);
  std::optional<platform::Framebuffer> screen = testing_support::read_screenshot(shot.string());
  ASSERT_TRUE(screen.has_value());
  EXPECT_TRUE(screen_shows(*screen, "Files in memory: 40"));
  EXPECT_FALSE(fs::exists(home / ".local/share/kelmar")) << "the file wins over the collection";
}

// The MIME type of the entry: the literal name kelmar.idx in any case, and no other name.
TEST_F(Installed, TheIndexTypeIsKnownByItsNameOnceTheMimeDatabaseIsUpdated) {
  for (const char* tool : {"update-mime-database", "gio"}) {
    if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::string data_dirs = "XDG_DATA_DIRS=" + (prefix() / "share").string() + ":/usr/share ";
  fs::path log = *root_ / "update-mime-database.log";
  ASSERT_EQ(shell_status(data_dirs + "update-mime-database " + (prefix() / "share/mime").string() +
                         " >" + log.string() + " 2>&1"),
            0)
      << read_file(log);
  EXPECT_EQ(read_file(log), "") << "update-mime-database's warnings";
  fs::path files = empty_folder("typed");
  struct Case {
    const char* name;
    bool ours;
  };
  for (const Case& c :
       {Case{"kelmar.idx", true}, Case{"KELMAR.IDX", true}, Case{"Kelmar.Idx", true},
        Case{"movie.idx", false}, Case{"kelmar.idx.bak", false}}) {
    std::ofstream(files / c.name) << std::string(75, 'x') << "\r\n";
    fs::path type = *root_ / "type.txt";
    shell_status("env -u XDG_DATA_HOME HOME=" + files.string() + " " + data_dirs +
                 "gio info -a standard::content-type " + (files / c.name).string() + " >" +
                 type.string() + " 2>&1");
    EXPECT_EQ(read_file(type).find("application/x-kelmar-index") != std::string::npos, c.ours)
        << c.name << ": " << read_file(type);
  }
}

struct Check {
  const char* tool;
  std::string command;
  Output output = Output::may_speak;
};

// GoogleTest finds this by the type of its argument and names a failing parameter by its tool.
void PrintTo(const Check& check, std::ostream* out) {
  *out << check.tool;
}

// Installed already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InstalledFileCheck : public Installed, public ::testing::WithParamInterface<Check> {};

TEST_P(InstalledFileCheck, PassesWithoutWarnings) {
  const Check& check = GetParam();
  if (!have_tool(check.tool)) GTEST_SKIP() << check.tool << " is not installed";
  fs::path log = *root_ / (std::string(check.tool) + ".log");
  std::string command = check.command;
  for (std::size_t at; (at = command.find("PREFIX")) != std::string::npos;) {
    command.replace(at, 6, prefix().string());
  }
  EXPECT_EQ(shell_status("(" + command + ") >" + log.string() + " 2>&1"), 0) << read_file(log);
  if (check.output == Output::is_a_warning) {
    EXPECT_EQ(read_file(log), "") << check.tool << "'s warnings";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, InstalledFileCheck,
    ::testing::Values(
        Check{"desktop-file-validate",
              "desktop-file-validate PREFIX/share/applications/kelmar.desktop"},
        // Any line but the one of success is a warning, a pedantic one too.
        Check{"appstreamcli",
              "appstreamcli validate --no-net --pedantic "
              "PREFIX/share/metainfo/org.kelmar.kelmar.metainfo.xml"
              " | sed '/^. Validation was successful.$/d'",
              Output::is_a_warning},
        Check{"man",
              "LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "
              "-Z PREFIX/share/man/man1/kelmar.1.gz >/dev/null",
              Output::is_a_warning},
        Check{"groff", "gzip -dc PREFIX/share/man/man1/kelmar.1.gz | groff -ww -z -man",
              Output::is_a_warning}),
    [](const ::testing::TestParamInfo<Check>& tested) {
      std::string name = tested.param.tool;
      for (char& character : name) {
        if (character == '-') character = '_';
      }
      return name;
    });

}  // namespace
