// The printer target a run is given, as the printer service reads it.

#include "platform/printer/target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::printer::parse_target;
using platform::printer::TargetKind;

// Each setting is parsed against the start directory /home/ann, and kind, path and words are all
// compared, so a file target must carry no words and a command must leave the path empty.
TEST(PrinterTargetTest, SettingsAndWhatTheyName) {
  struct Case {
    const char* setting;
    TargetKind kind;
    std::string path;
    std::vector<std::string> words;
  };
  // A command is split at runs of spaces, and quotes and semicolons are ordinary characters: `|lp
  // 'a b'; rm x` gives five words. An empty setting gets a default file name, while `pdf:` alone
  // gives an empty path. `pdfs/out.prn` has neither `pdf:` nor `pdf|` in front and stays a plain
  // file.
  const Case cases[] = {
      {"", TargetKind::file, "/home/ann/kelmar.prn", {}},
      {"out.prn", TargetKind::file, "/home/ann/out.prn", {}},
      {"/dev/usb/lp0", TargetKind::file, "/dev/usb/lp0", {}},
      {"sub/out.prn", TargetKind::file, "/home/ann/sub/out.prn", {}},
      {"|lp -o raw", TargetKind::command, "", {"lp", "-o", "raw"}},
      {"|  lp   -d  office ", TargetKind::command, "", {"lp", "-d", "office"}},
      {"|lp 'a b'; rm x", TargetKind::command, "", {"lp", "'a", "b';", "rm", "x"}},
      {"|", TargetKind::command, "", {}},
      {"pdf:out.pdf", TargetKind::pdf_file, "/home/ann/out.pdf", {}},
      {"pdf:", TargetKind::pdf_file, "", {}},
      {"pdf|lp", TargetKind::pdf_command, "", {"lp"}},
      {"pdfs/out.prn", TargetKind::file, "/home/ann/pdfs/out.prn", {}},
  };
  for (const Case& test : cases) {
    platform::printer::PrinterTarget target = parse_target(test.setting, "/home/ann");
    EXPECT_EQ(target.kind, test.kind) << test.setting;
    EXPECT_EQ(target.path, test.path) << test.setting;
    EXPECT_EQ(target.words, test.words) << test.setting;
  }
}

}  // namespace
