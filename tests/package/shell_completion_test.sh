#!/usr/bin/env bash
# A shell's completion of kelmar as a user meets it: the completion file $2 loaded into the
# shell $1 (bash with bash-completion, fish or zsh), the program $3 on PATH, and words completed
# in a folder of index files, other files and a folder. Every subcommand and option the help
# lists is offered, and the values of each option whose help begins with the list of its words.
# Exit 77 (skipped) without the shell.
set -uo pipefail
shell="$1"
completion="$(realpath "$2")"
program_folder="$(dirname "$(realpath "$3")")"
zsh_words="$(realpath "$(dirname "$0")")/zsh_completion_words.zsh"
bash_library=/usr/share/bash-completion/bash_completion
if [ "$shell" = bash ] && [ ! -f "$bash_library" ]; then
  echo "skipped: bash-completion is not installed"
  exit 77
elif ! command -v "$shell" >/dev/null; then
  echo "skipped: $shell is not installed"
  exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir folder
touch recipes.idx OLD.IDX list.csv notes.txt
export PATH="$program_folder:$PATH"
if [ "$shell" = bash ]; then
  # shellcheck disable=SC1090
  source "$bash_library"
  # shellcheck disable=SC1090
  source "$completion"
fi

# Bash's answers to a TAB at the end of the line, one a line, as they stand on the line: the
# value of "--option=" takes the place of what follows the "=".
bash_offered() {
  COMP_LINE="$1"
  COMP_POINT=${#COMP_LINE}
  read -r -a COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local current=${COMP_WORDS[COMP_CWORD]} previous="" before=""
  ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
  [[ $current == --*=* ]] && before=${current%%=*}=
  _kelmar kelmar "$current" "$previous" 2>/dev/null
  ((${#COMPREPLY[@]} > 0)) && printf '%s\n' "${COMPREPLY[@]/#/$before}"
}

# The words the shell offers at the end of the line $1, with their descriptions, one a line.
offered() {
  case $shell in
    bash) bash_offered "$1" ;;
    fish)
      # shellcheck disable=SC2016  # fish expands $argv itself
      fish --no-config --private -c 'source $argv[1]; complete -C $argv[2]' "$completion" "$1" \
        </dev/null 2>/dev/null
      ;;
    zsh) "$zsh_words" "$(dirname "$completion")" "$1" "$scratch/.zcompdump" 2>/dev/null ;;
  esac
}

failures=0
# The words offered for the line, without their descriptions and a folder's slash, sorted, on
# one line.
answers() {
  offered "$1" | cut -f1 | sed 's|/$||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
  local got
  got="$(answers "$1")"
  if [ "$got" != "$2" ]; then
    echo "$1<TAB>: expected '$2', got '$got'"
    failures=$((failures + 1))
  fi
}
# Whether the answers hold every word of $2.
expect_among() {
  local got word
  got=" $(answers "$1") "
  for word in $2; do
    if [[ $got != *" $word "* ]]; then
      echo "$1<TAB>: '$word' not among '$got'"
      failures=$((failures + 1))
    fi
  done
}

expect "kelmar ex" "export"
expect "kelmar export --format " "csv html json jsonl"
expect "kelmar export --format=j" "--format=json --format=jsonl"
expect "kelmar find --format " "csv json jsonl text"
expect "kelmar find --field=" "--field=all --field=category --field=recipe --field=source"
expect "kelmar list --sort " "category recipe source"
expect "kelmar --pr" "--printer="
expect "kelmar --memory " ""
expect "kelmar --script " "OLD.IDX folder list.csv notes.txt recipes.idx"
expect "kelmar --headless " "OLD.IDX folder recipes.idx"
expect "kelmar export " "OLD.IDX folder recipes.idx"
expect "kelmar export --format csv recipes.idx " "OLD.IDX folder list.csv notes.txt recipes.idx"
expect "kelmar import " "folder list.csv"
expect "kelmar import list.csv " "OLD.IDX folder recipes.idx"
expect "kelmar find " ""
expect "kelmar find --field recipe pie " "OLD.IDX folder recipes.idx"

# A subcommand is offered with the help's line for it (fish shows it beside the word).
if [ "$shell" = fish ]; then
  expected_line="$(kelmar --help | sed -n 's/^  export  *\(.*\)/\1/p')"
  if [ "$(offered "kelmar ex")" != "export	$expected_line" ]; then
    echo "kelmar ex<TAB>: expected the help's line for export, got '$(offered "kelmar ex")'"
    failures=$((failures + 1))
  fi
fi

# In step with the help: each subcommand it lists, each option of the program and of every
# subcommand, and the words of each option that lists them.
help="$(kelmar --help)"
subcommands="$(sed -n 's/^  or:  kelmar \([a-z]*\) .*/\1/p' <<<"$help")"
[ "$(wc -w <<<"$subcommands")" -ge 6 ] || { echo "no subcommands in kelmar --help"; exit 1; }
expect_among "kelmar " "$subcommands folder recipes.idx"
options_of() {
  sed -n 's/^  \(-., \|    \)\(--[a-z][a-z-]*=\{0,1\}\).*/\2/p' <<<"$1"
}
for subcommand in "" $subcommands; do
  words_before="kelmar${subcommand:+ $subcommand}"
  command_help="$(kelmar ${subcommand:+"$subcommand"} --help)"
  expect_among "$words_before --" "$(options_of "$command_help")"
  while read -r option words; do
    [ -n "$option" ] || continue
    expect "$words_before $option " "$(tr ' ' '\n' <<<"$words" | sort | tr '\n' ' ' | sed 's/ $//')"
  done < <(sed -n 's/^      \(--[a-z-]*\)=[A-Z]*  *\([a-z][a-z]*\(, [a-z][a-z]*\)* or [a-z][a-z]*\)[;:,( ].*/\1 \2/p' \
    <<<"$command_help" | sed 's/,//g; s/ or / /')
done

[ $failures -eq 0 ] || { echo "$failures answers wrong"; exit 1; }
echo "all answers right"
