# fish completion for kelmar
#
# The subcommands and the options are those the program's own help lists (kelmar --help,
# kelmar SUBCOMMAND --help), so that they are never out of step with it; the values of the
# options that take one of a few words are here, as in bash's completion.

# The program as typed, and the subcommand among the words before the cursor, if any.
function __kelmar_program
    set -l words (commandline -opc)
    echo $words[1]
end

function __kelmar_subcommand_list
    set -l program (__kelmar_program)
    LC_ALL=C $program --help 2>/dev/null | string replace -rf '^  or:  \S+ ([a-z]+) .*' '$1'
end

function __kelmar_subcommand
    set -l words (commandline -opc)
    set -q words[2]; or return 1
    contains -- $words[2] (__kelmar_subcommand_list); and echo $words[2]
end

# The subcommands with the line the help gives each.
function __kelmar_subcommands_described
    set -l program (__kelmar_program)
    set -l names (__kelmar_subcommand_list)
    LC_ALL=C $program --help 2>/dev/null | while read -l line
        set -l parts (string match -r '^  ([a-z]+) +(.*)$' -- $line)
        and contains -- $parts[2] $names
        and printf '%s\t%s\n' $parts[2] $parts[3]
    end
end

# The options of the program or of the subcommand, each with its help's first line: the ones
# that take a value end in "=".
function __kelmar_options
    set -l program (__kelmar_program)
    set -l help_words --help
    set -l subcommand (__kelmar_subcommand)
    and set help_words $subcommand --help
    LC_ALL=C $program $help_words 2>/dev/null | while read -l line
        set -l parts (string match -r '^ +(?:-[a-z], )?(--[a-z-]+)(=[A-Z]+|) +(.*)$' -- $line)
        or continue
        set -l option $parts[2]
        string length -q -- $parts[3]; and set option $option=
        printf '%s\t%s\n' $option $parts[4]
    end
end

function __kelmar_values -a option subcommand
    switch $option
        case --format
            switch $subcommand
                case export
                    echo csv json jsonl html
                case import
                    echo csv json jsonl
                case '*'
                    echo csv json jsonl text
            end
        case --field
            echo recipe category source all
        case --sort
            echo recipe category source
        case --scale
            echo sharp integer
    end
end

# The words for the cursor: an option's value (after "--format=" or after "--format"), the
# options, the subcommands, or files.
function __kelmar_complete
    set -l token (commandline -ct)
    set -l words (commandline -opc)
    set -l subcommand (__kelmar_subcommand)
    if string match -qr '^(--[a-z-]+)=' -- $token
        set -l option (string replace -r '=.*' '' -- $token)
        for value in (string split ' ' -- (__kelmar_values $option "$subcommand"))
            echo $option=$value
        end
        return
    end
    set -l previous $words[-1]
    if string match -q -- '--*' $previous; and not string match -q -- '*=*' $previous
        if contains -- $previous= (__kelmar_options | string replace -r '\t.*' '')
            set -l values (__kelmar_values $previous "$subcommand")
            if test -n "$values"
                string split ' ' -- $values
            else if not contains -- $previous --memory --adapter
                __fish_complete_path $token
            end
            return
        end
    end
    if string match -q -- '-*' $token
        __kelmar_options
        return
    end
    if test -z "$subcommand"
        # The first word is a subcommand, or the folder or index file to start with.
        test (count $words) -eq 1; and __kelmar_subcommands_described
        __kelmar_paths $token idx
        return
    end
    # Which of the subcommand's operands the word is, counted past the options and their values.
    set -l operand 0
    set -l options (__kelmar_options | string replace -r '\t.*' '')
    set -l skip_value 0
    for word in $words[3..-1]
        if test $skip_value -eq 1
            set skip_value 0
        else if string match -q -- '-*' $word
            contains -- $word= $options; and set skip_value 1
        else
            set operand (math $operand + 1)
        end
    end
    switch $subcommand:$operand
        case import:0
            __kelmar_paths $token csv json jsonl ndjson
        case export:1
            __fish_complete_path $token
        case find:0
        case '*'
            __kelmar_paths $token idx
    end
end

# The folders, and the files whose name ends in one of the extensions in any case.
function __kelmar_paths -a token
    set -l extensions (string join '|' -- $argv[2..-1])
    for path in (__fish_complete_path $token)
        set -l name (string replace -r '\t.*' '' -- $path)
        if string match -q -- '*/' $name; or string match -qir -- "\.($extensions)\$" $name
            echo $path
        end
    end
end

complete -c kelmar -f -a '(__kelmar_complete)'
