// What the printer prints from a stream: where each text lands, in which style, on which page.

#include "platform/printer/escp_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::printer::interpret;
using platform::printer::Page;
using platform::printer::PrintedText;

// Resets the printer, then sets 12 characters an inch, a left margin of 8 columns and a skip of 8
// lines at the foot of the page. The last command in it prints nothing.
const std::string setup("\x1B@\x1BM\x1Bl\x08\x1BN\x08\x1B~\x01", 13);
constexpr int line = 36;  // six lines an inch, in 1/216 inch

// Lines are numbered from 1, so the text found at the top or bottom of a page tells how many lines
// came before it.
std::string lines(int count) {
  std::string stream;
  for (int i = 1; i <= count; ++i) stream += "L" + std::to_string(i) + "\r\n";
  return stream;
}

// `pages` has one list of texts for each page expected; an empty list is a page that was ejected
// blank.
struct Case {
  const char* what;
  std::string stream;
  std::vector<std::vector<PrintedText>> pages;
};

// Besides explaining failures, this text is what the test of the stream fed in pieces compares, so
// a property left out here would go unchecked there.
std::string describe(const std::vector<Page>& pages) {
  std::string text;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    text += "page " + std::to_string(p + 1) + ":\n";
    for (const PrintedText& t : pages[p].texts) {
      text += "  x " + std::to_string(t.x) + " y " + std::to_string(t.y) + " pitch " +
              std::to_string(t.pitch) + (t.bold ? " bold" : "") +
              (t.underline ? " underline" : "") + " '" + t.text + "'\n";
    }
  }
  return text;
}

void expect_pages(const Case& test, const std::vector<Page>& pages) {
  std::vector<std::vector<PrintedText>> texts;
  for (const Page& page : pages) texts.push_back(page.texts);
  EXPECT_EQ(texts, test.pages) << test.what << "\n" << describe(pages);
}

TEST(EscpInterpreterTest, TableOfStreams) {
  // Across the page, positions count 1/120 inch: 10 characters an inch make a pitch of 12, and 12
  // an inch a pitch of 10. So margin 8 at pitch 10 puts the text at 80, and a tab after "a" at
  // pitch 12 goes to column 8, at 96. Some literals are split because a hex escape takes in every
  // hex digit after it: "\x0C" followed directly by "b" would be one escape. Streams that hold a
  // NUL byte need their length given.
  const Case cases[] = {
      {"plain text at 10 an inch",
       "AB\r\nC",
       {{{0, 0, 12, false, false, "AB"}, {0, line, 12, false, false, "C"}}}},
      {"the setup: 12 an inch from column 8", setup + "AB", {{{80, 0, 10, false, false, "AB"}}}},
      {"underline on and off, blanks underlined too",
       "\x1B-1 a\x1B-0"
       "b",
       {{{0, 0, 12, false, true, " a"}, {24, 0, 12, false, false, "b"}}}},
      {"the digits 1 and 0 or the bytes 1 and 0",
       std::string("\x1B-\x01x\x1B-\x00y", 8),
       {{{0, 0, 12, false, true, "x"}, {12, 0, 12, false, false, "y"}}}},
      {"double strike shown bold",
       "\x1BGx\x1BHy\x1B"
       "Ez",
       {{{0, 0, 12, true, false, "x"},
         {12, 0, 12, false, false, "y"},
         {24, 0, 12, true, false, "z"}}}},
      {"form feed to the next page",
       "a\x0C"
       "b",
       {{{0, 0, 12, false, false, "a"}}, {{0, 0, 12, false, false, "b"}}}},
      {"a trailing form feed leaves no empty page",
       "a\x0C\x1B@",
       {{{0, 0, 12, false, false, "a"}}}},
      {"a leading form feed ejects a blank page",
       "\x0C"
       "a",
       {{}, {{0, 0, 12, false, false, "a"}}}},
      {"reset back to the defaults",
       "\x1BM\x1Bl\x05\x1BG\x1B-1"
       "a\x1B@\rb",
       {{{50, 0, 10, true, true, "a"}, {0, 0, 12, false, false, "b"}}}},
      {"bell, unknown commands and control bytes print nothing",
       "a\x07\x1B~\x01\x01\x1F\x7F\x1B#b\x1B"
       "U\x01"
       "c",
       {{{0, 0, 12, false, false, "abc"}}}},
      {"graphics data is passed over",
       std::string("\x1BK\x03\x00xyzA\x1B*\x21\x01\x00"
                   "123B",
                   18),
       {{{0, 0, 12, false, false, "AB"}}}},
      {"tab stops until NUL",
       std::string("\x1B"
                   "D\x04\x08\x00"
                   "a",
                   6),
       {{{0, 0, 12, false, false, "a"}}}},
      {"CP437 bytes print as characters",
       "\xFB\xC9\xCD\x80",
       {{{0, 0, 12, false, false, "\xFB\xC9\xCD\x80"}}}},
      {"carriage return overprints",
       "ab\rc",
       {{{0, 0, 12, false, false, "ab"}, {0, 0, 12, false, false, "c"}}}},
      {"backspace stops at the margin",
       "a\x08\x08"
       "b",
       {{{0, 0, 12, false, false, "a"}, {0, 0, 12, false, false, "b"}}}},
      {"tab to the next eighth column",
       "a\tb",
       {{{0, 0, 12, false, false, "a"}, {96, 0, 12, false, false, "b"}}}},
      {"line feed returns to the margin",
       "\x1Bl\x02"
       "a\nb",
       {{{24, 0, 12, false, false, "a"}, {24, line, 12, false, false, "b"}}}},
      {"an unfinished command at the end is dropped", "a\x1B", {{{0, 0, 12, false, false, "a"}}}},
  };
  for (const Case& test : cases) expect_pages(test, interpret(test.stream));
}

TEST(EscpInterpreterTest, LongLinesWrapAtTheRightEdge) {
  // At 12 characters an inch, 96 of them fill 8 inches; the other four go on the next line, 36
  // units down.
  std::vector<Page> pages = interpret("\x1BM" + std::string(100, 'x'));
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].texts.size(), 2u);
  EXPECT_EQ(pages[0].texts[0].text.size(), 96u);
  EXPECT_EQ(pages[0].texts[1].y, line);
}

TEST(EscpInterpreterTest, MoreLinesThanAPageGoOnTheNext) {
  // The setup leaves 8 of the 66 lines of a page blank over the perforation.
  std::vector<Page> skipped = interpret(setup + lines(60));
  ASSERT_EQ(skipped.size(), 2u) << describe(skipped);
  EXPECT_EQ(skipped[0].texts.size(), 58u);
  EXPECT_EQ(skipped[0].texts.back().text, "L58");
  EXPECT_EQ(skipped[1].texts.front().text, "L59");
  EXPECT_EQ(skipped[1].texts.front().y, 0);

  // Without the setup nothing is skipped, so all 66 lines of the 11 inch page are used and the
  // 67th opens a new one. The last line starts at 65 times 36, not 66, because the first stands at
  // 0.
  std::vector<Page> whole = interpret(lines(67));
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_EQ(whole[0].texts.size(), 66u);
  EXPECT_EQ(whole[0].texts.back().y, 65 * line);
}

TEST(EscpInterpreterTest, PageLengthAndLineSpacingCanBeSet) {
  // The page is set to two lines, so "a" and "b" fill the first and "c" starts the second. The
  // spacing then becomes 0x12, or 18 units, which puts "d" at 18 where the default would give 36.
  std::vector<Page> pages = interpret(
      "\x1B"
      "C\x02"
      "a\nb\nc\x1B"
      "3\x12\nd");
  ASSERT_EQ(pages.size(), 2u) << describe(pages);
  EXPECT_EQ(pages[1].texts.front().text, "c");
  EXPECT_EQ(pages[1].texts.back().y, 18);

  // 255 lines at six an inch would be 42.5 inches. The command is ignored and the page keeps its
  // 66 lines, so 67 lines still need two pages.
  std::vector<Page> too_long = interpret(
      "\x1B"
      "C\xFF" +
      lines(67));
  ASSERT_EQ(too_long.size(), 2u) << "a page longer than 22 inches is refused";
  EXPECT_EQ(too_long[0].texts.size(), 66u);
}

TEST(EscpInterpreterTest, StreamFedInPiecesPrintsAsAWhole) {
  std::string stream = setup +
                       "\x1BG"
                       "head\x1BH\r\n\x1B-1under\x1B-0\r\n" +
                       std::string("\x1BK\x02\x00zz", 6) + lines(70) + "\x0C\x1B@";
  std::vector<Page> whole = interpret(stream);
  platform::printer::EscpInterpreter interpreter;
  std::vector<Page> pieces;
  // Byte by byte, every command is cut from its arguments and the graphics data from its count, so
  // the interpreter has to remember between calls where it stopped. Pages are taken after each
  // byte, and a page handed out twice or lost would show in the comparison.
  for (char byte : stream) {
    interpreter.feed(std::string_view(&byte, 1));
    for (Page& page : interpreter.take_pages()) pieces.push_back(std::move(page));
  }
  // Has to come before the last take_pages, so that a page still open at the end of the stream is
  // handed out too.
  interpreter.finish();
  for (Page& page : interpreter.take_pages()) pieces.push_back(std::move(page));
  EXPECT_EQ(describe(pieces), describe(whole));
  // The stream has 72 lines and the setup leaves 58 to a page, so 14 fall on the second. The form
  // feed at the end must not add a third.
  EXPECT_EQ(whole.size(), 2u);
}

}  // namespace
