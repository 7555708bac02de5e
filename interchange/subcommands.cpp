/*
 * Gives the program's subcommands their command lines and runs them. A table pairs a name with a
 * define function, which sets up a CLI11 parser bound to an Arguments, and a run function, which
 * turns the parsed Arguments into a call of the worker. run_subcommand takes the row that argv[1]
 * names, defines, parses and runs; subcommand_summaries defines the same parsers without parsing.
 * The workers for export, import and list get their failures as text, empty for success, report
 * them with say and turn them into an exit status.
 */
#include "interchange/subcommands.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/files.h"
#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/import_input.h"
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
  // A given name wins over the ending. Endings are compared with their case, so LIST.JSON counts
  // as CSV, and so does - for standard input.
  if (!name.empty()) return format_named(name);
  if (file.ends_with(".jsonl") || file.ends_with(".ndjson")) return Format::jsonl;
  if (file.ends_with(".json")) return Format::json;
  return Format::csv;
}

// Passes the lines on to the writer and counts those that deserve a remark; export_records reads
// the counts once the whole index is through. A line of another length is not checked further, so
// no line is counted twice.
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

// Such names are not known to format_for, because a page is made by export_page; run_export asks
// this before it turns to export_records.
bool is_page_name(std::string_view file) {
  return file.ends_with(".html") || file.ends_with(".htm");
}

// Exports in one pass: load_index_lines feeds the sink, which writes. A failed read abandons the
// output. The remarks at the end go with exit_done, as they speak of oddities in the index and not
// of a failure.
int export_records(const std::string& format_name, const std::string& index,
                   const std::string& out) {
  // Tested before open_output, so that the refusal comes while the index is untouched.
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
  if (has_text_after_last_line_end(index)) {
    say("export", index +
                      ": its last line has no line end, so it is no record (Kelmar reads it "
                      "so too) and is not exported");
  }
  if (sink.not_whole > 0) {
    say("export", index + ": " + count_of(sink.not_whole, "line holds", "lines hold") +
                      " other characters than blanks between the fields or than digits and "
                      "blanks in the page; an import gives them back otherwise");
  }
  return exit_done;
}

// What to do when INDEX is there already; when it is not, the three act alike.
enum class Existing { refuse, replace, keep_backup };

// The index lines go to the new file as they are made; it takes INDEX's name only once the
// whole input has been read without a problem.
int read_and_write(Format format, const std::string& shown_in, const std::string& index,
                   bool index_exists, const std::string& backup) {
  std::string failure = open_index_output(index, backup);
  if (!failure.empty()) {
    say("import", index + ": " + failure + "; nothing on disk was changed");
    return exit_trouble;
  }
  IndexBuilder builder;
  ImportInput input;
  {
    BackgroundOutput output;
    // The callback refers to output, which ends with this block, while builder is used after it.
    // So an empty callback replaces it in time, and index_pieces is called before that, while
    // pieces can still be handed on.
    builder.hand_on_to([&output](std::string& piece) { output.take(piece); });
    read_records(format, input, builder);
    builder.index_pieces();
    builder.hand_on_to({});
    output.finish();
  }
  // Input that cannot be read is trouble; input that was read but holds faulty records is refused.
  // Both abandon the output.
  if (!input.failure.empty()) {
    abandon_output();
    say("import", shown_in + ": " + input.failure + "; nothing written");
    return exit_trouble;
  }
  if (builder.problem_count() > 0) {
    abandon_output();
    tell_problems(shown_in, builder);
    say("import", "nothing written; " + index + (index_exists ? " is as it was" : " not made"));
    return exit_refused;
  }
  failure = finish_output();
  if (!failure.empty()) {
    say("import", index + ": " + failure + "; nothing on disk was changed");
    return exit_trouble;
  }
  return exit_done;
}

// Settles whether INDEX may be written before the input is opened, then leaves the work to
// read_and_write. delete_case_variants runs only after success and only if a backup was asked for,
// so a failed import removes nothing through it.
int import_records(const std::string& format_name, const std::string& in, const std::string& index,
                   Existing existing) {
  const bool index_exists = file_exists(index);
  if (in != "-" && same_file(in, index)) {
    say("import", in + " is the index itself; nothing written");
    return exit_refused;
  }
  if (index_exists && existing == Existing::refuse) {
    say("import", index + " exists: give --replace to write over it, or --backup to keep it as " +
                      store::backup_name(index));
    return exit_refused;
  }
  // Stays empty when no backup is wanted or INDEX is new; open_index_output and the clean-up at
  // the end both go by it.
  std::string backup;
  if (index_exists && existing == Existing::keep_backup) {
    backup = store::backup_name(index);
    // If backup_name gives INDEX's own name back, there is no second place for the old file.
    if (backup == index) {
      say("import", index + " would be its own backup; nothing written");
      return exit_refused;
    }
  }
  const std::string shown_in = in == "-" ? std::string("standard input") : in;
  std::string failure = open_input(in);
  if (!failure.empty()) {
    say("import", shown_in + ": " + failure);
    return exit_trouble;
  }
  // Stands for the out-of-memory case, in which read_and_write returns nothing.
  int status = exit_trouble;
  try {
    status = read_and_write(format_for(format_name, in), shown_in, index, index_exists, backup);
  } catch (const std::bad_alloc&) {
    // The exception skips the abandon_output calls in read_and_write, so the output is given up
    // here.
    abandon_output();
    say("import", shown_in + ": too large to be held in memory; nothing written");
  }
  close_input();
  // One backup generation, as Write keeps it.
  if (status == exit_done && !backup.empty()) delete_case_variants(backup, index);
  return status;
}

// Without a sort the lines go to the writer as they are read; with one they are all held first, as
// the first line out may be the last one in. Both ways leave their outcome in failure, so one test
// serves them.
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
      // first_column counts from 1 and the sort takes an offset from 0, so column 1 becomes 0.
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

// What the words of a subcommand's command line give.
struct Arguments {
  // Empty means that no format was given; it is then chosen from a file's name or, for listings,
  // from where the output goes.
  std::string format_name;
  std::string index;
  std::string out;
  std::string in;
  // Find's operands as they come, the words first and the index last; run_find parts them.
  std::vector<std::string> words_and_index;
  // run_find looks this default up like a name from the command line, so it has to be a key of its
  // map.
  std::string field_name = "all";
  std::string sort_name;
  std::vector<std::string> others;
  bool replace = false;
  bool backup = false;
  bool append = false;
  bool fold = false;
  bool deleted = false;
};

// The names the options accept; CLI11 turns others away during the parse. html is only in the
// export list, where run_export sends it to export_page, and text only in the listings. The field
// names below must stay keys of the maps in list_records and run_find, whose at throws for an
// unknown name.
const std::vector<std::string> export_formats = {"csv", "json", "jsonl", "html"};
const std::vector<std::string> import_formats = {"csv", "json", "jsonl"};
const std::vector<std::string> listing_formats = {"csv", "json", "jsonl", "text"};
const std::vector<std::string> sort_fields = {"recipe", "category", "source"};
const std::vector<std::string> search_fields = {"recipe", "category", "source", "all"};

constexpr const char* trouble_status = "2 a usage error or a file that cannot be read or written";

void define_export(CLI::App& command, Arguments& arguments) {
  command.description(
      "write the records of the index file INDEX in UTF-8, to OUT or to standard output");
  command
      .add_option("--format", arguments.format_name,
                  "csv, json, jsonl or html (one page for a browser); without it, from OUT's "
                  "name (.json, .jsonl, .html), else csv")
      ->type_name("FORMAT")
      ->check(command_line::one_of(export_formats));
  command.add_flag("--deleted", arguments.deleted,
                   "html: the deleted records as well, marked (the other formats hold them all)");
  // CLI11 fills operands in the order they are added: INDEX first, then OUT, which stays empty for
  // standard output.
  command.add_option("INDEX", arguments.index)->required();
  command.add_option("OUT", arguments.out);
  command.footer(std::string("Exit status: 0 written, 1 OUT is INDEX itself, ") + trouble_status +
                 ".");
}

int run_export(const Arguments& arguments) {
  if (arguments.format_name == "html" ||
      (arguments.format_name.empty() && is_page_name(arguments.out))) {
    return export_page(arguments.index, arguments.out,
                       arguments.deleted ? DeletedRecords::kept : DeletedRecords::left_out);
  }
  // Whether --deleted fits depends on OUT's name too, so it is tested here, after the parse;
  // message and status are those of a usage error.
  if (arguments.deleted) {
    std::fputs(command_line::usage_error_text(
                   "kelmar export",
                   "--deleted is for --format html, whose page leaves the deleted records out "
                   "without it")
                   .c_str(),
               stderr);
    return exit_trouble;
  }
  return export_records(arguments.format_name, arguments.index, arguments.out);
}

void define_import(CLI::App& command, Arguments& arguments) {
  command.description(
      "build the index file INDEX from IN, a CSV, JSON or JSON Lines file (- for standard input)");
  command
      .add_option("--format", arguments.format_name,
                  "csv, json or jsonl; without it, from IN's name (.json, .jsonl), else csv")
      ->type_name("FORMAT")
      ->check(command_line::one_of(import_formats));
  CLI::Option* replacing =
      command.add_flag("--replace", arguments.replace, "write over an existing INDEX");
  CLI::Option* keeping = command.add_flag("--backup", arguments.backup,
                                          "keep an existing INDEX as its .bak, as Write does");
  CLI::Option* appending = command.add_flag(
      "--append", arguments.append,
      "add to the existing INDEX the records of IN that it does not hold, after its own");
  // CLI11 makes an exclusion hold in both directions. --backup with --append stays possible, and
  // run_import passes it on.
  replacing->excludes(keeping);
  replacing->excludes(appending);
  command.add_option("IN", arguments.in)->required();
  command.add_option("INDEX", arguments.index)->required();
  command.footer(
      std::string("Every record is checked before anything is written; each problem is named "
                  "with its line.\nExit status: 0 written, 1 IN refused or INDEX in the way, ") +
      trouble_status + ".");
}

int run_import(const Arguments& arguments) {
  if (arguments.append) {
    return append_records(format_for(arguments.format_name, arguments.in), arguments.in,
                          arguments.index, arguments.backup ? Backup::keep : Backup::none);
  }
  // The parser does not let --replace and --backup through together, so the order of the two tests
  // decides nothing.
  Existing existing = arguments.replace  ? Existing::replace
                      : arguments.backup ? Existing::keep_backup
                                         : Existing::refuse;
  return import_records(arguments.format_name, arguments.in, arguments.index, existing);
}

// Shared by find, list, dupes and sources, so that they accept the same formats under the same
// help.
void add_listing_format(CLI::App& command, Arguments& arguments) {
  command
      .add_option("--format", arguments.format_name,
                  "csv, json, jsonl or text; without it, text on a terminal, else csv")
      ->type_name("FORMAT")
      ->check(command_line::one_of(listing_formats));
}

void define_find(CLI::App& command, Arguments& arguments) {
  command.description(
      "print the records of the index file INDEX whose field holds every WORD, in any order and "
      "in either case");
  command
      .add_option("--field", arguments.field_name,
                  "recipe, category, source or all (the default: each word in any of the three)")
      ->type_name("FIELD")
      ->check(command_line::one_of(search_fields));
  command.add_flag("--fold", arguments.fold,
                   "letters match loosely: capitals, accents and ligatures alike");
  add_listing_format(command, arguments);
  // The words come before the index, which CLI11 cannot tell apart: the last is the index.
  command.add_option("WORD", arguments.words_and_index)
      ->required()
      ->expected(1, -1)
      ->option_text("WORD... INDEX");
  // A single operand satisfies required(), though it cannot be both word and index. RequiredError
  // is a ParseError, so run_subcommand prints it like other usage errors.
  command.parse_complete_callback([&arguments] {
    if (arguments.words_and_index.size() < 2) throw CLI::RequiredError("INDEX");
  });
  command.footer(std::string("A word in quotes is one piece with its blanks.\nExit status: 0 "
                             "records found, 1 none found, ") +
                 trouble_status + ".");
}

int run_find(const Arguments& arguments) {
  static const std::map<std::string, SearchField> fields = {{"recipe", SearchField::recipe},
                                                            {"category", SearchField::category},
                                                            {"source", SearchField::source},
                                                            {"all", SearchField::all}};
  FindRequest request;
  request.field = fields.at(arguments.field_name);
  request.folding = arguments.fold ? Folding::letters : Folding::find_rule;
  request.format_name = arguments.format_name;
  // The callback in define_find ensures two operands, so end() - 1 and back() are valid: tarte
  // pomme R.IDX gives the words tarte and pomme and the index R.IDX.
  request.words.assign(arguments.words_and_index.begin(), arguments.words_and_index.end() - 1);
  request.index = arguments.words_and_index.back();
  return find_records(request);
}

void define_list(CLI::App& command, Arguments& arguments) {
  command.description("print every record of the index file INDEX");
  command
      .add_option("--sort", arguments.sort_name,
                  "recipe, category or source: in Sort's order on that field")
      ->type_name("FIELD")
      ->check(command_line::one_of(sort_fields));
  add_listing_format(command, arguments);
  command.add_option("INDEX", arguments.index)->required();
  command.footer(std::string("Exit status: 0 listed, ") + trouble_status + ".");
}

int run_list(const Arguments& arguments) {
  return list_records(arguments.sort_name, arguments.format_name, arguments.index);
}

void define_merge(CLI::App& command, Arguments& arguments) {
  command.description(
      "add to the index file INDEX the records of each OTHER that it does not hold");
  command.add_flag("--backup", arguments.backup, "keep INDEX as it was as its .bak, as Write does");
  command.add_option("INDEX", arguments.index)->required();
  // Takes all the operands left after INDEX, so INDEX has to stand first here, unlike in find.
  command.add_option("OTHER", arguments.others)->required();
  command.footer(std::string("Exit status: 0 merged, 1 INDEX would be its own backup, ") +
                 trouble_status + ".");
}

int run_merge(const Arguments& arguments) {
  return merge_indexes(arguments.index, arguments.others,
                       arguments.backup ? Backup::keep : Backup::none);
}

void define_dupes(CLI::App& command, Arguments& arguments) {
  command.description(
      "print the groups of records of the index file INDEX that are likely the same recipe");
  add_listing_format(command, arguments);
  command.add_option("INDEX", arguments.index)->required();
  command.footer(std::string("Exit status: 0 groups found, 1 none found, ") + trouble_status + ".");
}

int run_dupes(const Arguments& arguments) {
  return list_dupes(arguments.format_name, arguments.index);
}

void define_sources(CLI::App& command, Arguments& arguments) {
  command.description(
      "print each source of the index file INDEX with its number of recipes and its lowest and "
      "highest page");
  add_listing_format(command, arguments);
  command.add_option("INDEX", arguments.index)->required();
  command.footer(std::string("Exit status: 0 sources found, 1 none found, ") + trouble_status +
                 ".");
}

int run_sources(const Arguments& arguments) {
  return list_sources(arguments.format_name, arguments.index);
}

// Every subcommand: what its --help, the program's --help and the manual page say of it comes
// from its define, which gives it its description, options, operands and exit status.
struct Subcommand {
  std::string_view name;
  void (*define)(CLI::App& command, Arguments& arguments);
  // Called only after a parse without error; its result is the exit status.
  int (*run)(const Arguments& arguments);
};

// Ties a name to its functions: a new subcommand is a new row here, and is_subcommand, the
// summaries and run_subcommand follow. The summaries keep the order of the rows.
constexpr Subcommand subcommands[] = {
    {"export", define_export, run_export},    {"import", define_import, run_import},
    {"find", define_find, run_find},          {"list", define_list, run_list},
    {"merge", define_merge, run_merge},       {"dupes", define_dupes, run_dupes},
    {"sources", define_sources, run_sources},
};

const Subcommand* subcommand_named(std::string_view name) {
  for (const Subcommand& subcommand : subcommands) {
    if (subcommand.name == name) return &subcommand;
  }
  return nullptr;
}

std::string command_of(const Subcommand& subcommand) {
  return std::string(command_line::program_name) + " " + std::string(subcommand.name);
}

// Both the run and the summaries come through here, so they see the same options. The parser keeps
// references into arguments, which must therefore stay alive and in place until the parse is done.
void set_up(CLI::App& command, const Subcommand& subcommand, Arguments& arguments) {
  command_line::set_up_parser(command);
  subcommand.define(command, arguments);
}

// Prints the subcommand's help; a help that cannot be written is named, as any output.
int show_help(const CLI::App& command) {
  open_output("");
  write_output(command_line::help_text(command));
  std::string failure = finish_output();
  if (failure.empty()) return exit_done;
  std::fprintf(stderr, "%s: write error: %s\n", command.get_name().c_str(), failure.c_str());
  return exit_trouble;
}

}  // namespace

// To be asked before run_subcommand, which relies on the name being known. word must not be null,
// as it becomes a string_view.
bool is_subcommand(const char* word) {
  return subcommand_named(word) != nullptr;
}

std::vector<command_line::SubcommandSummary> subcommand_summaries() {
  std::vector<command_line::SubcommandSummary> summaries;
  for (const Subcommand& subcommand : subcommands) {
    // New for each row, so nothing carries over, and declared before command, which refers to it.
    Arguments arguments;
    CLI::App command("", command_of(subcommand));
    set_up(command, subcommand, arguments);
    summaries.push_back(command_line::summary_of(command));
  }
  return summaries;
}

// Needs an argv[1] for which is_subcommand is true, as the lookup's null pointer would otherwise
// be dereferenced. With the words list --sort recipe R.IDX after the program's name, argc is 5;
// the parser gets 4 words and skips the first, list.
int run_subcommand(int argc, char** argv) {
  const Subcommand& subcommand = *subcommand_named(argv[1]);
  Arguments arguments;
  CLI::App command("", command_of(subcommand));
  set_up(command, subcommand, arguments);
  // CallForHelp derives from ParseError in CLI11, so its handler has to come first, or a request
  // for help would end as a usage error.
  try {
    // The subcommand's name stands where CLI11 expects the program's.
    command.parse(argc - 1, argv + 1);
  } catch (const CLI::CallForHelp&) {
    return show_help(command);
  } catch (const CLI::ParseError& error) {
    std::fputs(command_line::usage_error_text(command.get_name(),
                                              command_line::usage_message(error, command))
                   .c_str(),
               stderr);
    return exit_trouble;
  }
  return subcommand.run(arguments);
}

}  // namespace interchange
