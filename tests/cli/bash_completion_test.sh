#!/usr/bin/env bash
# The bash completion of tarnwick, loaded as bash-completion loads it (a file
# named after the command under bash-completion/completions of a directory
# on XDG_DATA_DIRS), completes what the help lists: `tarnwick ` the commands
# of `tarnwick --help`, `tarnwick COMMAND --` the options of
# `tarnwick COMMAND --help`, and `--format ` the formats a help writes a|b.
#
#   bash bash_completion_test.sh HOST COMPLETION BASH_COMPLETION WORK_DIR
set -euo pipefail
host=$1 completion=$2 loader=$3 work=$4

rm -rf "$work"
mkdir -p "$work/share/bash-completion/completions"
cp "$completion" "$work/share/bash-completion/completions/tarnwick"
export XDG_DATA_DIRS="$work/share" BASH_COMPLETION_USER_DIR="$work/none"
# shellcheck disable=SC1090
source "$loader"
__load_completion tarnwick || { echo "bash-completion did not load a completion of tarnwick" >&2; exit 1; }

failures=0
# Completes the words given, the last being the one under the cursor.
completed() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    local function
    function=$(complete -p tarnwick | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function" tarnwick "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
# Fails unless every word of $2 (one a line) is among the completions $3.
expect_all() {
    local missing
    missing=$(comm -23 <(sort -u <<<"$2") <(sort -u <<<"$3"))
    if [ -n "$missing" ]; then
        echo "completing '$1' misses: $(tr "\n" " " <<<"$missing")" >&2
        failures=$((failures + 1))
    fi
}

commands=$("$host" --help | sed -n '/^commands:$/,/^$/p' | sed -n 's/^  \([a-z][a-z]*\)  *.*/\1/p')
[ -n "$commands" ] || { echo "tarnwick --help lists no commands" >&2; exit 1; }
expect_all "tarnwick " "$commands" "$(completed tarnwick "")"
for command in $commands; do
    options=$("$host" "$command" --help | sed -n 's/^  \(--[a-z0-9-]*\).*/\1/p')
    got=$(completed tarnwick "$command" --)
    expect_all "tarnwick $command --" "$options" "$got"
    extra=$(comm -13 <(sort -u <<<"$options"$'\n--help') <(sort -u <<<"$got"))
    if [ -n "$extra" ]; then
        echo "completing 'tarnwick $command --' offers what its help does not list: $(tr "\n" " " <<<"$extra")" >&2
        failures=$((failures + 1))
    fi
    # A value written a|b completes to its alternatives.
    while read -r option alternatives; do
        [ -n "$option" ] || continue
        expect_all "tarnwick $command $option " "$(tr '|' '\n' <<<"$alternatives")" \
            "$(completed tarnwick "$command" "$option" "")"
    done < <("$host" "$command" --help | sed -n 's/^  \(--[a-z0-9-]*\) \([a-z]*|[a-z|]*\) .*/\1 \2/p')
done
# Options ahead of the command and their values do not hide it.
expect_all "tarnwick --library x count --" "--taxa" "$(completed tarnwick --library x count --)"

# The script bash reads is sound shell, as shellcheck reads it.
if command -v shellcheck >/dev/null; then
    shellcheck -s bash "$completion" || failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "completion of $(tr "\n" " " <<<"$commands") and their options"
