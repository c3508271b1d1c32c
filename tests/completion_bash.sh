# Completes command lines with the bash completion FILE as bash would for a user pressing Tab:
# the line cut into words at blanks and at COMP_WORDBREAKS' '=' and ':', the marks kept as words
# of their own, and readline's file names when the completion asks for them (compopt -o
# default) and offers nothing itself, sorted unless it asks for its own order (compopt -o nosort).
# Prints what is offered for each line of standard input, one
# output line per input line, the offers blank-separated and whole (the text before a '=' or ':'
# in the word kept).
# Usage: bash --norc completion_bash.sh FILE <lines
. "$1"

# Outside a real completion compopt refuses to run; note what is asked of it instead.
compopt() {
    [[ $* == *default* ]] && file_names=1
    [[ $* == *nosort* ]] && keep_order=1
    return 0
}

while IFS= read -r line; do
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDS=()
    read -ra blank_separated <<<"$line"
    for part in "${blank_separated[@]}"; do
        while [[ $part =~ ^([^=:]*)([=:]+)(.*)$ ]]; do
            [[ -n ${BASH_REMATCH[1]} ]] && COMP_WORDS+=("${BASH_REMATCH[1]}")
            COMP_WORDS+=("${BASH_REMATCH[2]}")
            part=${BASH_REMATCH[3]}
        done
        [[ -n $part ]] && COMP_WORDS+=("$part")
    done
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    file_names=0
    keep_order=0
    _rftools
    # Readline replaces only the text after the last blank, '=' or ':'.
    word=${line##* }
    replaced=${line##*[ =:]}
    if ((file_names && ${#COMPREPLY[@]} == 0)); then
        mapfile -t COMPREPLY < <(compgen -f -- "$replaced")
    fi
    # Readline shows the offers sorted unless the completion asked for its own order.
    if ((!keep_order && ${#COMPREPLY[@]} > 0)); then
        mapfile -t COMPREPLY < <(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort)
    fi
    echo "${COMPREPLY[*]/#/${word%"$replaced"}}"
done
