#!/usr/bin/env zsh
# The words zsh's completion offers at the end of the line $2, one a line, with the folder $1
# first on fpath: an interactive zsh in a pseudo-terminal is given the line and a TAB, and its
# compadd is wrapped so that it also prints each word it adds. Ends in 10 seconds at most.
# $3, if given, is the file where compinit keeps what it found, so that later runs start sooner.
zmodload zsh/zpty || exit 77
zmodload zsh/datetime
folder=$1 typed=$2 dump=${3:-}
output=""
# Reads the shell's output until it holds the text $1; fails at the deadline.
read_until() {
  local chunk
  while [[ $output != *$1* ]]; do
    (( EPOCHREALTIME < deadline )) || { print -u2 "no '$1' for '$typed'"; return 1 }
    if zpty -rt completing chunk; then output+=$chunk; else sleep 0.02; fi
  done
}
float deadline=$(( EPOCHREALTIME + 10 ))
zpty -b completing zsh -f -i || exit 1
{
  zpty -w completing "PS1='' PS2='' RPS1=''"
  local found=-D
  [[ -n $dump ]] && found="-d ${(q)dump}"
  zpty -w completing "fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u $found"
  zpty -w completing 'compadd() {
    if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)* ]]; then builtin compadd "$@"; return; fi
    local -a kelmar_found; builtin compadd -A kelmar_found "$@"
    local -A kelmar_options; zparseopts -E -A kelmar_options P: p:
    local kelmar_word
    for kelmar_word in $kelmar_found; do
      print -r -- "KELMAR-WORD:$IPREFIX$kelmar_options[-p]$kelmar_options[-P]$kelmar_word" >/dev/tty
    done
    builtin compadd "$@"
  }'
  # TAB completes, then says it has: the words come before that.
  zpty -w completing 'kelmar-complete() { zle complete-word; print -r -- KELMAR-COMPLETED >/dev/tty }'
  zpty -w completing "zle -N kelmar-complete; bindkey '^I' kelmar-complete; print KELMAR-''READY"
  read_until KELMAR-READY || exit 1
  output=""
  zpty -n -w completing "$typed"$'\t'
  read_until KELMAR-COMPLETED || exit 1
  # Each word's line, from its marker on: the first may follow the echo of the line typed.
  print -r -- ${(F)${(u)${(M)${(f)output//$'\r'/}:#*KELMAR-WORD:*}##*KELMAR-WORD:}}
} always {
  zpty -d completing
}
