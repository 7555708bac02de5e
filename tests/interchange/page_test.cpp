// The page of `kelmar export --format html` in a real browser: Chromium from Debian, headless,
// driven over its DevTools protocol on a pipe. The tests open pages made from fixtures and read
// back what a user sees: the rows shown, their texts, the layout at a phone's width, and the
// time each key of a search takes at 100,000 records. Without Chromium they skip.
//
// With KELMAR_PAGE_SCREENSHOT set to a path, the phone's view of the fixture is written there
// (the README's picture is made so).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/interchange/command_line.h"

namespace {

using namespace command_line_testing;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The Chromium to drive: $KELMAR_CHROMIUM, else chromium on PATH; "" when there is none.
std::string chromium_program() {
  if (const char* chosen = std::getenv("KELMAR_CHROMIUM")) return chosen;
  return have("chromium") ? "chromium" : "";
}

std::string base64_decoded(const std::string& text) {
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    std::size_t at = alphabet.find(c);
    if (at == std::string::npos) continue;
    value = (value << 6) | static_cast<unsigned>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
    }
  }
  return bytes;
}

// Chromium with one page open, spoken to over --remote-debugging-pipe: commands go to its
// descriptor 3 and answers and events come from its descriptor 4, each a JSON text ended by a
// NUL byte.
class Browser {
 public:
  Browser(const std::string& program, const fs::path& profile) {
    int commands[2];
    int answers[2];
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) {
      throw std::runtime_error("no pipe");
    }
    std::vector<std::string> arguments = {program,
                                          "--headless",
                                          "--disable-gpu",
                                          "--disable-quic",
                                          "--no-first-run",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--disable-dev-shm-usage",
                                          "--user-data-dir=" + profile.string(),
                                          "--remote-debugging-pipe",
                                          "about:blank"};
    // Chromium's sandbox refuses to start as root; a user's browser keeps it.
    if (::geteuid() == 0) arguments.insert(arguments.begin() + 1, "--no-sandbox");
    const std::string log = (profile.parent_path() / "chromium.log").string();
    child_ = ::fork();
    if (child_ == 0) {
      ::setpgid(0, 0);
      // Moved out of the way first: a pipe may already be 3 or 4.
      int reading = ::fcntl(commands[0], F_DUPFD, 10);
      int writing = ::fcntl(answers[1], F_DUPFD, 10);
      ::dup2(reading, 3);
      ::dup2(writing, 4);
      int quiet = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    to_browser_ = commands[1];
    from_browser_ = answers[0];
    std::string target = call("Target.createTarget", {{"url", "about:blank"}}, "")["targetId"];
    session_ =
        call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, "")["sessionId"];
    call("Page.enable");
    call("Runtime.enable");
  }

  ~Browser() {
    try {
      send("Browser.close", json::object(), "");
    } catch (const std::exception&) {
    }
    ::close(to_browser_);
    ::close(from_browser_);
    // Its own processes, and no others, are ended if they do not go by themselves.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (::waitpid(child_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(-child_, SIGKILL);
        ::waitpid(child_, &status, 0);
        break;
      }
      ::usleep(20'000);
    }
    ::kill(-child_, SIGKILL);
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // A command to the page (or with session "" to the browser); its result.
  json call(const std::string& method, const json& parameters = json::object(),
            const std::string& session = "page") {
    int id = send(method, parameters, session == "page" ? session_ : session);
    auto deadline = Clock::now() + std::chrono::minutes(2);
    while (true) {
      if (Clock::now() > deadline) throw std::runtime_error(method + " had no answer");
      json message = next_message();
      if (message.contains("id") && message["id"] == id) {
        if (message.contains("error")) {
          throw std::runtime_error(method + ": " + message["error"].dump());
        }
        return message["result"];
      }
      events_.push_back(std::move(message));
    }
  }

  // The value of a script run in the page (a promise awaited).
  json evaluate(const std::string& expression) {
    json result =
        call("Runtime.evaluate",
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (result.contains("exceptionDetails")) {
      throw std::runtime_error(expression + ": " + result["exceptionDetails"].dump());
    }
    return result["result"].contains("value") ? result["result"]["value"] : json();
  }

  // Opens the URL and waits until it has loaded, within two minutes.
  void open(const std::string& url) {
    events_.clear();
    call("Page.navigate", {{"url", url}});
    auto deadline = Clock::now() + std::chrono::minutes(2);
    while (true) {
      for (const json& event : events_) {
        if (event.value("method", "") == "Page.loadEventFired") return;
      }
      if (Clock::now() > deadline) throw std::runtime_error(url + " did not load in two minutes");
      events_.clear();
      events_.push_back(next_message());
    }
  }

 private:
  int send(const std::string& method, const json& parameters, const std::string& session) {
    json message = {{"id", next_id_}, {"method", method}, {"params", parameters}};
    if (!session.empty()) message["sessionId"] = session;
    std::string text = message.dump();
    text.push_back('\0');
    for (std::size_t sent = 0; sent < text.size();) {
      ssize_t wrote = ::write(to_browser_, text.data() + sent, text.size() - sent);
      if (wrote <= 0) throw std::runtime_error("Chromium took no command (" + method + ")");
      sent += static_cast<std::size_t>(wrote);
    }
    return next_id_++;
  }

  // The next message, within a minute: a page of 100,000 records takes a while to load.
  json next_message() {
    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (true) {
      std::size_t end = pending_.find('\0');
      if (end != std::string::npos) {
        json message = json::parse(pending_.substr(0, end));
        pending_.erase(0, end + 1);
        return message;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) throw std::runtime_error("Chromium did not answer within a minute");
      pollfd ready{from_browser_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char block[65536];
      ssize_t got = ::read(from_browser_, block, sizeof block);
      if (got <= 0) throw std::runtime_error("Chromium ended");
      pending_.append(block, static_cast<std::size_t>(got));
    }
  }

  pid_t child_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  std::string session_;
  int next_id_ = 1;
  std::string pending_;
  std::deque<json> events_;
};

class Page : public CommandLine {
 protected:
  void SetUp() override {
    CommandLine::SetUp();
    std::string program = chromium_program();
    if (program.empty()) {
      GTEST_SKIP() << "Chromium is not installed (install-packages.sh test installs Debian's "
                      "chromium; KELMAR_CHROMIUM names another)";
    }
    fs::create_directories(place_ / "profile");
    browser_ = std::make_unique<Browser>(program, place_ / "profile");
    // What the page would do with an alert, and what its policy refuses, is kept for the test.
    browser_->call(
        "Page.addScriptToEvaluateOnNewDocument",
        {{"source",
          "window.alerted = []; window.alert = (text) => window.alerted.push(String(text));"
          "window.refused = []; document.addEventListener('securitypolicyviolation', "
          "(event) => window.refused.push(event.violatedDirective));"}});
  }
  void TearDown() override {
    browser_.reset();
    CommandLine::TearDown();
  }

  void open_page(const std::string& name) { browser_->open("file://" + (place_ / name).string()); }

  // The texts of the table rows shown, their cells joined by "|".
  std::vector<std::string> rows_shown() {
    return browser_->evaluate(
        "[...document.querySelectorAll('#records tbody tr')]"
        ".filter((row) => row.offsetParent !== null)"
        ".map((row) => [...row.cells].map((cell) => cell.textContent).join('|'))");
  }

  // Types into the search box as a user does, one key at a time (Backspace for "\b").
  void type(const std::string& keys) {
    browser_->evaluate("document.getElementById('search').focus()");
    for (char key : keys) {
      if (key == '\b') {
        browser_->call("Input.dispatchKeyEvent", {{"type", "rawKeyDown"},
                                                  {"key", "Backspace"},
                                                  {"code", "Backspace"},
                                                  {"windowsVirtualKeyCode", 8}});
        browser_->call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", "Backspace"}});
      } else {
        std::string text(1, key);
        browser_->call("Input.dispatchKeyEvent", {{"type", "keyDown"}, {"text", text}});
        browser_->call("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"text", text}});
      }
    }
  }

  // Typed text that is not plain ASCII, as an input method gives it.
  void insert(const std::string& utf8) {
    browser_->evaluate("document.getElementById('search').focus()");
    browser_->call("Input.insertText", {{"text", utf8}});
  }

  void clear_search() {
    browser_->evaluate("document.getElementById('search').select()");
    type("\b");
  }

  std::unique_ptr<Browser> browser_;
};

// Names made to break out of the page's markup and of its script's data.
const std::string image_name = "<img src=x onerror=alert(1)>";
const std::string script_end_name = "</script><b>bold</b> & \"'";
const std::string script_source = "</script><script>alert(2)";

void put_fixture(const fs::path& path) {
  std::string gone = record("Gone pie", "Dessert", "Orchard Book", 5);
  gone[0] = static_cast<char>(251);
  put(path, index_of({record("Pie of apples", "Baking", "Orchard Book", 30),
                      record("Apple crumble", "Dessert", "Farm Kitchen", 4),
                      record("CREME CARAMEL", "Puddings", "Caf\x82 Book", 21), gone,
                      record("Apple and pear pie", "Dessert", "Orchard Book", 12),
                      record(image_name, "<!--", "Farm Kitchen", 1),
                      record("Cr\x8ame br\x96l\x82\x65", "Dessert", "Caf\x82 Book", 20),
                      record(script_end_name, "Baking", script_source, 0),
                      record("Stra\xe1\x65 cake", "Baking", "Book A", 7)}));
}

TEST_F(Page, ShowsEveryRecordSortedByRecipeWithLettersAndTheViewBySource) {
  put_fixture(place_ / "r.idx");
  ASSERT_EQ(kelmar({"export", "--format", "html", "r.idx", "r.html"}).status, 0);
  open_page("r.html");
  const std::vector<std::string> all = {
      script_end_name + "|Baking|" + script_source + "|",
      image_name + "|<!--|Farm Kitchen|1",
      "Apple and pear pie|Dessert|Orchard Book|12",
      "Apple crumble|Dessert|Farm Kitchen|4",
      "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65|Dessert|Caf\xc3\xa9 Book|20",
      "CREME CARAMEL|Puddings|Caf\xc3\xa9 Book|21",
      "Pie of apples|Baking|Orchard Book|30",
      "Stra\xc3\x9f\x65 cake|Baking|Book A|7"};
  EXPECT_EQ(rows_shown(), all) << "the deleted record is left out";
  EXPECT_EQ(browser_->evaluate("document.querySelector('th').textContent"), "Recipe");
  EXPECT_EQ(browser_->evaluate("document.getElementById('shown').textContent"), "8 recipes");
  EXPECT_EQ(browser_->evaluate("document.title"),
            "r.idx: recipes, " + std::string("") +
                browser_->evaluate("document.title.slice(-10)").get<std::string>());
  // A letter that begins a recipe is a link to its first row; the others are not links.
  EXPECT_EQ(browser_->evaluate("[...document.querySelectorAll('nav a')].map((a) => "
                               "a.textContent + '>' + (document.querySelector(a.hash)?.cells?.[0]"
                               "?.textContent ?? a.hash)).join(',')"),
            "A>Apple and pear pie,C>Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65,P>Pie of apples,S>Stra"
            "\xc3\x9f\x65 cake,By source>#by-source");
  EXPECT_EQ(
      browser_->evaluate("[...document.querySelectorAll('.sources h3')].map((h) => "
                         "h.textContent).join('|')"),
      script_source + " (1)|Book A (1)|Caf\xc3\xa9 Book (2)|Farm Kitchen (2)|Orchard Book (2)");
  EXPECT_EQ(browser_->evaluate("[...[...document.querySelectorAll('.sources section')].at(-1)"
                               ".querySelectorAll('li')].map((li) => [...li.children].map((part) "
                               "=> part.textContent).join('/')).join('|')"),
            "Apple and pear pie/p. 12|Pie of apples/p. 30");

  // --deleted keeps the deleted record, marked.
  ASSERT_EQ(kelmar({"export", "--deleted", "r.idx", "all.html"}).status, 0);
  open_page("all.html");
  EXPECT_EQ(browser_->evaluate("document.querySelector('tr.deleted').cells[0].textContent"),
            "one pie (deleted)");
  EXPECT_EQ(kelmar({"export", "--deleted", "--format", "csv", "r.idx"}).status, 2);
}

TEST_F(Page, TheSearchBoxNarrowsTheRowsByEveryWordWithLettersFolded) {
  put_fixture(place_ / "r.idx");
  ASSERT_EQ(kelmar({"export", "r.idx", "r.html"}).status, 0);
  open_page("r.html");
  auto recipes_shown = [&] {
    std::string recipes;
    for (const std::string& row : rows_shown()) {
      recipes += (recipes.empty() ? "" : ",") + row.substr(0, row.find('|'));
    }
    return recipes;
  };
  type("apple pie");
  EXPECT_EQ(recipes_shown(), "Apple and pear pie,Pie of apples");
  EXPECT_EQ(browser_->evaluate("document.getElementById('shown').textContent"), "2 of 8 recipes");
  // The view by source follows just after the key.
  EXPECT_EQ(browser_->evaluate("new Promise((done) => setTimeout(done, 200)).then(() => "
                               "[...document.querySelectorAll('.sources h3, .sources li')]"
                               ".filter((e) => !e.hidden).map((e) => e.textContent).join('|'))"),
            "Orchard Book (2)|Apple and pear piep. 12|Pie of applesp. 30");
  type("\b\b\b\b");
  EXPECT_EQ(recipes_shown(), "Apple and pear pie,Apple crumble,Pie of apples");
  EXPECT_EQ(browser_->evaluate("new Promise((done) => setTimeout(done, 200)).then(() => "
                               "[...document.querySelectorAll('.sources h3')].filter((h) => "
                               "!h.hidden).map((h) => h.textContent).join('|'))"),
            "Farm Kitchen (1)|Orchard Book (2)")
      << "each source with the records shown";
  clear_search();
  type("\"pear pie\"");
  EXPECT_EQ(recipes_shown(), "Apple and pear pie");
  clear_search();
  type("\"apple pie\"");
  EXPECT_EQ(recipes_shown(), "");
  clear_search();
  // Accents, capitals and ß fold as the command line's --fold folds them, in any field.
  type("creme");
  EXPECT_EQ(recipes_shown(), "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65,CREME CARAMEL");
  clear_search();
  insert("BR\xc3\x9bL\xc3\x89\x45");
  EXPECT_EQ(recipes_shown(), "Cr\xc3\xa8me br\xc3\xbbl\xc3\xa9\x65");
  clear_search();
  type("strasse book");
  EXPECT_EQ(recipes_shown(), "Stra\xc3\x9f\x65 cake");
  clear_search();
  type("kitchen dessert");
  EXPECT_EQ(recipes_shown(), "Apple crumble");
  clear_search();
  EXPECT_EQ(rows_shown().size(), 8u);
  EXPECT_EQ(browser_->evaluate("document.getElementById('shown').textContent"), "8 recipes");
}

TEST_F(Page, HostileNamesShowAsTheirCharactersAndRunNothing) {
  put_fixture(place_ / "r.idx");
  ASSERT_EQ(kelmar({"export", "r.idx", "r.html"}).status, 0);
  open_page("r.html");
  EXPECT_EQ(browser_->evaluate("document.querySelectorAll('img, b, script:not([type])').length"), 1)
      << "the page's own script alone";
  EXPECT_EQ(browser_->evaluate("window.alerted.length"), 0);
  EXPECT_EQ(browser_->evaluate("window.refused.join(',')"), "") << "nothing the policy refused";
  type("onerror");
  EXPECT_EQ(rows_shown(), std::vector<std::string>{image_name + "|<!--|Farm Kitchen|1"});
  clear_search();
  type("</script>");
  EXPECT_EQ(rows_shown(),
            std::vector<std::string>{script_end_name + "|Baking|" + script_source + "|"});
  EXPECT_EQ(browser_->evaluate("window.alerted.length"), 0);

  // The policy allows the page's own script and style, and nothing else.
  std::string html = contents_of(place_ / "r.html");
  for (std::string tag : {"http:", "https:", "//", "src=", "<link", "@import", "url("}) {
    std::string outside_markup = html.substr(0, html.find("<body>"));
    EXPECT_EQ(outside_markup.find(tag), std::string::npos) << tag;
  }
  EXPECT_NE(html.find("default-src 'none'; script-src 'sha256-"), std::string::npos);
  // An added script, however it came, is refused by the policy.
  browser_->evaluate(
      "const s = document.createElement('script'); s.textContent = "
      "'window.alerted.push(3)'; document.body.append(s); "
      "new Promise((done) => setTimeout(done, 100))");
  EXPECT_EQ(browser_->evaluate("window.alerted.length"), 0);
  EXPECT_EQ(browser_->evaluate("window.refused.join(',')"), "script-src-elem");
}

TEST_F(Page, ReadsAtAPhonesWidthAndWithoutScripts) {
  put_fixture(place_ / "r.idx");
  ASSERT_EQ(kelmar({"export", "r.idx", "r.html"}).status, 0);
  browser_->call("Emulation.setDeviceMetricsOverride",
                 {{"width", 360}, {"height", 740}, {"deviceScaleFactor", 2}, {"mobile", true}});
  open_page("r.html");
  EXPECT_EQ(browser_->evaluate("document.documentElement.scrollWidth"), 360)
      << "nothing wider than the screen";
  // Each record reads as a card: the recipe on a line of its own above the rest.
  EXPECT_EQ(browser_->evaluate("(() => { const cells = document.querySelector('#records tbody "
                               "tr').cells; return cells[1].getBoundingClientRect().top > "
                               "cells[0].getBoundingClientRect().bottom - 1; })()"),
            true);
  EXPECT_EQ(browser_->evaluate("(() => { const box = document.getElementById('search')"
                               ".getBoundingClientRect(); return box.left >= 0 && box.right <= "
                               "360 && box.height >= 32; })()"),
            true);
  EXPECT_GE(browser_
                ->evaluate("parseFloat(getComputedStyle(document.querySelector('td'))"
                           ".fontSize)")
                .get<double>(),
            14.0);

  // The demo collection as a phone shows it, a search typed: the README's picture.
  ASSERT_EQ(kelmar({"export", (source_root / "demo" / "kelmar.idx").string(), "demo.html"}).status,
            0);
  open_page("demo.html");
  type("pie");
  EXPECT_EQ(rows_shown().size(), 3u);
  json shot = browser_->call("Page.captureScreenshot", {{"format", "png"}});
  std::string png = base64_decoded(shot["data"]);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  if (const char* wanted = std::getenv("KELMAR_PAGE_SCREENSHOT")) put(wanted, png);

  // With scripts off the whole table shows, the letters still lead to their rows, and no box
  // that could do nothing is shown.
  browser_->call("Emulation.setScriptExecutionDisabled", {{"value", true}});
  browser_->open("about:blank");
  open_page("r.html#letter-P");
  EXPECT_EQ(rows_shown().size(), 8u);
  EXPECT_EQ(browser_->evaluate("document.querySelector('form').offsetParent"), json());
  EXPECT_GT(browser_->evaluate("scrollY").get<double>(), 0.0);
}

TEST_F(Page, PrintsOneLineARecordWithTheHeaderOnEveryPage) {
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::vector<std::string> lines;
  for (int number = 0; number < 150; ++number) {
    lines.push_back(record("Recipe " + std::to_string(1000 + number) + " with a long name to cut",
                           "Category", "A source of some length", 1 + number));
  }
  put(place_ / "r.idx", index_of(lines));
  ASSERT_EQ(kelmar({"export", "r.idx", "r.html"}).status, 0);
  open_page("r.html");
  json printed = browser_->call("Page.printToPDF", {{"paperWidth", 8.27}, {"paperHeight", 11.69}});
  put(place_ / "r.pdf", base64_decoded(printed["data"]));
  Ran text = run({"pdftotext", "-layout", "r.pdf", "-"});
  ASSERT_EQ(text.status, 0) << text.error;
  std::size_t pages = static_cast<std::size_t>(std::count(text.out.begin(), text.out.end(), '\f'));
  std::size_t headers = 0;
  std::size_t record_lines = 0;
  std::istringstream in(text.out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("Recipe") != std::string::npos && line.find("Category") != std::string::npos &&
        line.find("Page") != std::string::npos) {
      ++headers;
    }
    // Each record on one line: its recipe, category, source and page together.
    if (line.find("Recipe 1") != std::string::npos) {
      EXPECT_NE(line.find("Category"), std::string::npos) << line;
      EXPECT_NE(line.find("A source"), std::string::npos) << line;
      ++record_lines;
    }
  }
  EXPECT_GE(pages, 2u);
  EXPECT_EQ(headers, pages) << text.out;
  EXPECT_EQ(record_lines, 150u);
  EXPECT_EQ(text.out.find("Search the recipes"), std::string::npos) << "no box on paper";
}

// A collection of 100,000 records: recipe names of a few words from a small vocabulary, so
// that a search narrows them step by step as a user's does.
std::string large_index() {
  const std::vector<std::string> words = {
      "apple", "pear",  "chicken", "leek",  "soup",  "pie",  "tart", "cake", "stew",   "lemon",
      "roast", "bread", "curry",   "salad", "cream", "plum", "fish", "bean", "walnut", "rice"};
  std::string bytes;
  unsigned state = 12345;
  auto pick = [&](std::size_t below) {
    state = state * 1103515245 + 12345;
    return (state >> 8) % below;
  };
  for (int number = 0; number < 100000; ++number) {
    std::string recipe = words[pick(words.size())] + " " + words[pick(words.size())] + " " +
                         words[pick(words.size())];
    recipe[0] = static_cast<char>(recipe[0] - 32);
    bytes += record(recipe, number % 2 == 0 ? "Dessert" : "Main",
                    "Cookbook " + std::to_string(pick(400)), 1 + static_cast<int>(pick(999))) +
             "\r\n";
  }
  return bytes;
}

TEST_F(Page, EachKeyOfASearchOfOneHundredThousandRecordsIsAnsweredWithinFiftyMilliseconds) {
  put(place_ / "large.idx", large_index());
  ASSERT_EQ(kelmar({"export", "large.idx", "large.html"}).status, 0);
  open_page("large.html");
  ASSERT_EQ(browser_->evaluate("document.querySelectorAll('#records tbody tr').length"), 100000);
  // Each key's time in the page: the input handler, then the style and the layout it causes.
  browser_->evaluate(
      "window.keyTimes = []; document.getElementById('search').addEventListener('keydown', () => "
      "{ window.keyStart = performance.now(); }, true);"
      "document.getElementById('search').addEventListener('input', () => { void "
      "document.body.offsetHeight; window.keyTimes.push(performance.now() - window.keyStart); "
      "});");
  // The keys are typed twice over; each key's better time is held to the goal, so that a
  // moment's load on the machine is not taken for the page's slowness.
  const std::string keys = "chicken pie\b\b\b\b\b\b\b\b\b\b\b";
  type(keys);
  EXPECT_EQ(browser_->evaluate("document.getElementById('shown').textContent"), "100,000 recipes");
  type(keys);
  std::vector<double> times = browser_->evaluate("window.keyTimes");
  ASSERT_EQ(times.size(), 2 * keys.size());
  std::vector<double> best(keys.size(), 1e9);
  for (std::size_t key = 0; key < times.size(); ++key) {
    best[key % keys.size()] = std::min(best[key % keys.size()], times[key]);
  }
  std::string shown;
  for (double ms : best) shown += std::to_string(static_cast<int>(ms + 0.5)) + " ";
  std::sort(times.begin(), times.end());
  const double slowest_best = *std::max_element(best.begin(), best.end());
  RecordProperty("slowest_key_ms", std::to_string(slowest_best));
  RecordProperty("median_key_ms", std::to_string(times[times.size() / 2]));
  std::printf("each key's best time in ms: %s(median of all %.1f, slowest of all %.1f)\n",
              shown.c_str(), times[times.size() / 2], times.back());
  EXPECT_LE(slowest_best, 50.0) << shown;
}

}  // namespace
