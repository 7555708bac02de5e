#include "interchange/subcommands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/runtime/files.h"
#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/readers.h"
#include "interchange/record_text.h"
#include "store/index_file_parts.h"
#include "store/record_lines.h"
#include "store/record_match.h"
#include "store/record_store.h"

namespace interchange {
namespace {

// The format named, else the one a file's name ends in, else CSV.
Format format_for(const std::string& name, std::string_view file) {
  if (!name.empty()) return format_named(name);
  if (file.ends_with(".jsonl") || file.ends_with(".ndjson")) return Format::jsonl;
  if (file.ends_with(".json")) return Format::json;
  return Format::csv;
}

bool is_page_name(std::string_view file) {
  return file.ends_with(".html") || file.ends_with(".htm");
}

class ExportSink : public WritingSink {
 public:
  using WritingSink::WritingSink;
  void add_line(std::string_view line) override {
    if (line.size() != static_cast<std::size_t>(store::record_length)) {
      ++other_lengths;
    } else if (!comes_back_whole(line)) {
      ++not_whole;
    }
    add(line);
  }
  std::size_t other_lengths = 0;
  std::size_t not_whole = 0;
};

int export_records(const std::string& format_name, const std::string& index,
                   const std::string& out) {
  if (!out.empty() && same_file(index, out)) {
    say("export", out + " is the index itself; nothing written");
    return exit_refused;
  }
  std::string failure = open_output(out);
  if (!failure.empty()) {
    say("export", out + ": " + failure);
    return exit_trouble;
  }
  ExportSink sink(format_for(format_name, out));
  failure = load_index_lines(index, sink);
  if (!failure.empty()) {
    abandon_output();
    say("export", index + ": " + failure);
    return exit_trouble;
  }
  failure = sink.finish();
  if (!failure.empty()) {
    say("export", (out.empty() ? std::string("standard output") : out) + ": " + failure);
    return exit_trouble;
  }
  if (sink.other_lengths > 0) {
    say("export", index + ": " + count_of(sink.other_lengths, "line is", "lines are") +
                      " not 75 characters long; exported with the fields their columns give");
  }
  if (sink.not_whole > 0) {
    say("export", index + ": " + count_of(sink.not_whole, "line holds", "lines hold") +
                      " other characters than blanks between the fields or than digits and "
                      "blanks in the page; an import gives them back otherwise");
  }
  return exit_done;
}

std::string place_text(const Problem& problem) {
  std::string place = std::to_string(problem.line);
  if (problem.column > 0) place += ":" + std::to_string(problem.column);
  return place;
}

enum class Existing { refuse, replace, keep_backup };

int import_records(const std::string& format_name, const std::string& in, const std::string& index,
                   Existing existing) {
  const bool index_exists = file_exists(index);
  if (index_exists && existing == Existing::refuse) {
    say("import", index + " exists: give --replace to write over it, or --backup to keep it as " +
                      store::backup_name(index));
    return exit_refused;
  }
  std::string backup;
  if (index_exists && existing == Existing::keep_backup) {
    backup = store::backup_name(index);
    if (backup == index) {
      say("import", index + " would be its own backup; nothing written");
      return exit_refused;
    }
  }
  const std::string shown_in = in == "-" ? std::string("standard input") : in;
  std::string input;
  IndexBuilder builder;
  try {
    std::string failure = read_whole_input(in, input);
    if (!failure.empty()) {
      say("import", shown_in + ": " + failure);
      return exit_trouble;
    }
    switch (format_for(format_name, in)) {
      case Format::json:
        read_json(input, builder);
        break;
      case Format::jsonl:
        read_json_lines(input, builder);
        break;
      default:
        read_csv(input, builder);
        break;
    }
  } catch (const std::bad_alloc&) {
    say("import", shown_in + ": too large to be held in memory; nothing written");
    return exit_trouble;
  }
  input = std::string();
  if (builder.problem_count() > 0) {
    for (const Problem& problem : builder.problems()) {
      std::fprintf(stderr, "kelmar import: %s:%s: %s\n", shown_in.c_str(),
                   place_text(problem).c_str(), problem.message.c_str());
    }
    std::size_t untold = builder.problem_count() - builder.problems().size();
    if (untold > 0) say("import", "and " + count_of(untold, "problem", "problems") + " more");
    say("import", "nothing written; " + index + (index_exists ? " is as it was" : " not made"));
    return exit_refused;
  }
  std::string failure = open_index_output(index, backup);
  if (failure.empty()) {
    for (const std::string& piece : builder.index_pieces()) write_output(piece);
    failure = finish_output();
  }
  if (!failure.empty()) {
    say("import", index + ": " + failure + "; nothing on disk was changed");
    return exit_trouble;
  }
  // One backup generation, as Write keeps it.
  if (!backup.empty()) delete_case_variants(backup, index);
  return exit_done;
}

int list_records(const std::string& sort_name, const std::string& format_name,
                 const std::string& index) {
  open_output("");
  WritingSink writer(listing_format(format_name));
  std::string failure;
  if (sort_name.empty()) {
    failure = load_index_lines(index, writer);
  } else {
    static const std::map<std::string, store::Field> keys = {{"recipe", store::recipe_field},
                                                             {"category", store::category_field},
                                                             {"source", store::source_field}};
    HoldingSink held;
    failure = hold_index_lines(index, held);
    if (failure.empty()) {
      // Sort's key: from the field's first column to the end of the line.
      const std::size_t count = held.lines.size();
      held.lines.sort(count, static_cast<std::size_t>(keys.at(sort_name).first_column - 1),
                      store::SortOrder::ascending);
      for (std::size_t slot = 0; slot < count; ++slot) writer.add(held.lines.line(slot));
    }
  }
  if (!failure.empty()) {
    say("list", index + ": " + failure);
    return exit_trouble;
  }
  failure = writer.finish();
  if (!failure.empty()) {
    say("list", "standard output: " + failure);
    return exit_trouble;
  }
  return exit_done;
}

}  // namespace

bool is_subcommand(const char* word) {
  for (const char* name : {"export", "import", "find", "list", "merge", "dupes", "sources"}) {
    if (std::strcmp(word, name) == 0) return true;
  }
  return false;
}

int run_subcommand(int argc, char** argv) {
  CLI::App app{"Kelmar's recipe index on the command line", "kelmar"};
  app.require_subcommand(1, 1);
  const std::vector<std::string> export_formats = {"csv", "json", "jsonl"};
  const std::vector<std::string> listing_formats = {"csv", "json", "jsonl", "text"};

  std::string format_name;
  std::string index;
  std::string out;
  std::string in;
  std::string sort_name;
  bool replace = false;
  bool backup = false;

  CLI::App* exporting = app.add_subcommand(
      "export", "Write the records of an index file in UTF-8 (OUT, or standard output)");
  bool with_deleted = false;
  exporting
      ->add_option("--format", format_name,
                   "csv (the default), json, jsonl or html (one page for a browser)")
      ->check(CLI::IsMember({"csv", "json", "jsonl", "html"}));
  exporting->add_flag("--deleted", with_deleted,
                      "html: the deleted records as well, marked (the other formats have them all)");
  exporting->add_option("INDEX", index, "the index file")->required();
  exporting->add_option("OUT", out, "the file to write (standard output without it)");

  CLI::App* importing =
      app.add_subcommand("import", "Build an index file from a CSV, JSON or JSON Lines file");
  importing->add_option("--format", format_name, "csv (the default), json or jsonl")
      ->check(CLI::IsMember(export_formats));
  CLI::Option* replacing =
      importing->add_flag("--replace", replace, "write over an existing INDEX");
  CLI::Option* keeping =
      importing->add_flag("--backup", backup, "keep an existing INDEX as its .bak, as Write does");
  replacing->excludes(keeping);
  importing->add_option("IN", in, "the file to read (- for standard input)")->required();
  importing->add_option("INDEX", index, "the index file to write")->required();

  FindRequest find;
  std::string find_field = "all";
  bool fold = false;
  std::vector<std::string> words_and_index;
  CLI::App* finding = app.add_subcommand(
      "find", "Print the records whose field holds every WORD, in any order");
  finding->add_option("--field", find_field, "recipe, category, source or all (the default)")
      ->check(CLI::IsMember({"recipe", "category", "source", "all"}));
  finding->add_flag("--fold", fold, "letters match loosely: capitals, accents and ligatures alike");
  finding
      ->add_option("--format", find.format_name,
                   "csv, json, jsonl or text (text on a terminal, else csv)")
      ->check(CLI::IsMember(listing_formats));
  finding
      ->add_option("WORD... INDEX", words_and_index,
                   "the pieces to find, each in either case of its letters (a piece with blanks "
                   "in quotes), then the index file")
      ->required()
      ->expected(2, -1);

  CLI::App* listing = app.add_subcommand("list", "Print every record of an index file");
  listing->add_option("--sort", sort_name, "recipe, category or source: in Sort's order")
      ->check(CLI::IsMember({"recipe", "category", "source"}));
  listing
      ->add_option("--format", format_name,
                   "csv, json, jsonl or text (text on a terminal, else csv)")
      ->check(CLI::IsMember(listing_formats));
  listing->add_option("INDEX", index, "the index file")->required();

  std::vector<std::string> others;
  CLI::App* merging =
      app.add_subcommand("merge", "Add to INDEX the records of each OTHER that it does not hold");
  merging->add_flag("--backup", backup, "keep INDEX as it was as its .bak, as Write does");
  merging->add_option("INDEX", index, "the index file to add to")->required();
  merging->add_option("OTHER", others, "the index files to take records from")->required();

  CLI::App* duplicates =
      app.add_subcommand("dupes", "Print the groups of records likely the same recipe");
  duplicates
      ->add_option("--format", format_name,
                   "csv, json, jsonl or text (text on a terminal, else csv)")
      ->check(CLI::IsMember(listing_formats));
  duplicates->add_option("INDEX", index, "the index file")->required();

  CLI::App* sources = app.add_subcommand(
      "sources", "Print each source with its number of recipes and its lowest and highest page");
  sources
      ->add_option("--format", format_name,
                   "csv, json, jsonl or text (text on a terminal, else csv)")
      ->check(CLI::IsMember(listing_formats));
  sources->add_option("INDEX", index, "the index file")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "kelmar %s: %s\nTry 'kelmar %s --help'.\n", argv[1], error.what(),
                 argv[1]);
    return exit_trouble;
  }
  if (exporting->parsed()) {
    if (format_name == "html" || (format_name.empty() && is_page_name(out))) {
      return export_page(index, out, with_deleted ? DeletedRecords::kept : DeletedRecords::left_out);
    }
    if (with_deleted) {
      std::fprintf(stderr, "kelmar export: --deleted is for --format html, whose page leaves the "
                           "deleted records out without it\nTry 'kelmar export --help'.\n");
      return exit_trouble;
    }
    return export_records(format_name, index, out);
  }
  if (importing->parsed()) {
    Existing existing = replace  ? Existing::replace
                        : backup ? Existing::keep_backup
                                 : Existing::refuse;
    return import_records(format_name, in, index, existing);
  }
  if (finding->parsed()) {
    static const std::map<std::string, SearchField> fields = {{"recipe", SearchField::recipe},
                                                              {"category", SearchField::category},
                                                              {"source", SearchField::source},
                                                              {"all", SearchField::all}};
    find.field = fields.at(find_field);
    find.folding = fold ? Folding::letters : Folding::find_rule;
    find.index = words_and_index.back();
    words_and_index.pop_back();
    find.words = std::move(words_and_index);
    return find_records(find);
  }
  if (merging->parsed()) return merge_indexes(index, others, backup ? Backup::keep : Backup::none);
  if (duplicates->parsed()) return list_dupes(format_name, index);
  if (sources->parsed()) return list_sources(format_name, index);
  return list_records(sort_name, format_name, index);
}

}  // namespace interchange
