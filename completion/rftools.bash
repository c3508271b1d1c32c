# bash completion for rfquery, rfconfig, rfsend, rfnet and rfsim (rftools).
# One file for the five programs: it is installed under one program's name, and the other four
# names are links to it, since bash-completion loads a command's completion by the command's name.

_rftools_modes="0 1 2 3 4 5 6 7 1200 2400 4800 9600 19200 38400 57600 115200 auto"
# Every parameter that rfquery --param reads, as the tools' catalog has them.
_rftools_parameters="ch id dh dl my mm rr rn nt no ce sc sd a1 a2 ee ni pl ca sm st sp dp so bd nb
    ro ap pr d0 d1 d2 d3 d4 d5 d6 d7 d8 iu it ic ir ia p0 p1 pt rp ct gt cc hv vr sh sl db ec ea"
_rftools_net_commands="list set backup check restore"
# What rfnet set may change on a whole network: the settings, not keys, BD or AP.
_rftools_settings="ch id dh dl my mm rr rn nt no ce sc sd a1 a2 ee ni pl ca sm st sp dp so nb ro
    pr d0 d1 d2 d3 d4 d5 d6 d7 d8 iu it ic ir ia p0 p1 pt rp ct gt cc"
_rftools_commands="ID MY DL DH BD SH SL CH NI EE PL VR HV AP CE GT CT CC NT ND KY WR CN"

# The options of TOOL, the value-taking ones marked with a trailing '='.
_rftools_options() {
    case $1 in
    rfsim)
        echo "--bd= --gt= --ct= --ni= --strict-lf --link= --log= --answer-delay= --error-on=
            --silent-after= --no-wire-time --remote-data= --every= --nodes= --ap=
            --radio-delay= --unreachable= --radio-loss= --seed= --receive-buffer=
            --adapter-latency= --late-node= --twice-node= --moving-node= --away-node=
            --sleeping-node= --daemon -h --help -V --version"
        return
        ;;
    rfnet)
        echo "-h --help -V --version -q --quiet --timeout= --lock-wait= --flow= --json -L --list-ports --api
            --check --no-write --partial --dot --with-network --onto="
        return
        ;;
    rfquery) echo "-p= --param= --save= --rediscover=" ;;
    rfsend) echo "--rediscover= --orders-from=" ;;
    rfconfig) echo "--write --load= --check --no-write --force --with-network" ;;
    esac
    echo "-h --help -V --version -w --wait -q --quiet --timeout= --guard-time= --lock-wait= --json -L
        --list-ports --api --remote= --flow="
}

# COMPREPLY becomes the words of LIST (blank-separated) that start with WORD.
_rftools_offer() {
    local choice
    for choice in $2; do
        [[ $choice == "$1"* ]] && COMPREPLY+=("$choice")
    done
}

# The speeds of LIST that start with WORD, in LIST's order: by rate, as the modes count, not
# sorted as text (0 1 115200 1200 ...) as readline would. Bash before 4.4 has no nosort.
_rftools_speeds() {
    compopt -o nosort 2>/dev/null
    _rftools_offer "$1" "$2"
}

# The long option that WORD names in TOOL's options, exactly or as getopt_long's unique
# abbreviation, with its '=' mark; empty when none or ambiguous.
_rftools_long() {
    local option found=
    for option in $(_rftools_options "$1"); do
        [[ $option == --* ]] || continue
        if [[ ${option%=} == "$2" ]]; then
            echo "$option"
            return
        fi
        if [[ $option == "$2"* ]]; then
            [[ -n $found ]] && found=ambiguous || found=$option
        fi
    done
    [[ $found == ambiguous ]] || echo "$found"
}

# Whether option WORD of TOOL takes the next word as its value.
_rftools_takes_next() {
    local tool=$1 word=$2
    if [[ $word == --* ]]; then
        [[ $word != *=* && $(_rftools_long "$tool" "$word") == *= ]]
        return
    fi
    # A cluster of short options: only rfquery's -p takes a value, the rest of the word or,
    # when it ends the cluster, the next word.
    [[ $tool == rfquery && $word == -*([hVwLq])p ]]
}

# Candidates for the value of OPTION (a long name, with or without its '=') that start with WORD.
_rftools_value() {
    local option=${1%=} word=$2
    case $option in
    --param)
        # A comma-separated list: complete its last entry.
        local head='' entry
        [[ $word == *,* ]] && head=${word%,*},
        for entry in $_rftools_parameters; do
            [[ $head$entry == "$word"* ]] && COMPREPLY+=("$head$entry")
        done
        ;;
    --api) _rftools_offer "$word" "escaped" ;;
    # A 64-bit address or a MY is the user's to type; "all" is the one word to offer.
    --remote) _rftools_offer "$word" "all" ;;
    --flow) _rftools_offer "$word" "rtscts none" ;;
    --bd) _rftools_speeds "$word" "0 1 2 3 4 5 6 7" ;;
    --ap) _rftools_offer "$word" "1 2" ;;
    --error-on) _rftools_offer "$word" "$_rftools_commands" ;;
    # Files: rfsim's link and log, the tools' profiles, rfsend's orders.
    --link | --log | --load | --save | --orders-from) compopt -o default ;;
    esac
}

# Port names and the serial devices present; a word with a '/' in it is a path, which readline
# completes as a file name.
_rftools_ports() {
    if [[ $1 == */* ]]; then
        compopt -o default
        return
    fi
    local device
    _rftools_offer "$1" "S0 S1 USB0 USB1"
    for device in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $device && $device == "$1"* ]] && COMPREPLY+=("$device")
    done
}

# Bash splits words at '=' and ':'; put "--timeout=5" and such back in one word. Sets words and
# cword, and split (whether the current word was cut at such a mark, in which case readline
# replaces only its part after the mark).
_rftools_join() {
    local i word glue=0
    words=()
    cword=0
    split=0
    for ((i = 0; i < ${#COMP_WORDS[@]} && i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((i > 1)) && [[ $word == +([=:]) ]]; then
            words[-1]+=$word
            glue=1
            ((i == COMP_CWORD)) && split=1
        elif ((glue)); then
            words[-1]+=$word
            glue=0
            ((i == COMP_CWORD)) && split=1
        else
            words+=("$word")
        fi
    done
    cword=$((${#words[@]} - 1))
}

# rfnet's places: its command, the port, the speed mode, then the command's own arguments.
_rftools_net() {
    local place=$1 command=$2 cur=$3
    if ((place == 1)); then
        _rftools_offer "$cur" "$_rftools_net_commands"
    elif ((place == 2)); then
        _rftools_ports "$cur"
    elif ((place == 3)); then
        _rftools_speeds "$cur" "$_rftools_modes"
    elif [[ $command == set ]]; then
        # NAME=VALUE: the name and its '=', the value the user's to type.
        [[ $cur == *=* ]] && return
        _rftools_offer "$cur" "$(printf '%s= ' $_rftools_settings)"
        compopt -o nospace 2>/dev/null
    elif ((place == 4)) && [[ $command == @(backup|check|restore) ]]; then
        compopt -o dirnames 2>/dev/null
    fi
}

_rftools() {
    local tool=${COMP_WORDS[0]##*/} words cword split
    COMPREPLY=()
    _rftools_join
    local cur=${words[cword]}

    # Count the arguments before the current word; options may stand anywhere until "--".
    local i word place=0 options_end=0 value_of= command=
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -n $value_of ]]; then
            value_of=
        elif ((options_end)) || [[ $word != -?* ]]; then
            ((place++))
            ((place == 1)) && command=$word
        elif [[ $word == -- ]]; then
            options_end=1
        elif _rftools_takes_next "$tool" "$word"; then
            value_of=$word
        fi
    done

    if [[ -n $value_of ]]; then
        [[ $value_of != --* ]] && value_of=--param # the short -p
        _rftools_value "$(_rftools_long "$tool" "$value_of")" "$cur"
        return
    fi
    local option
    if ((!options_end)) && [[ $cur == --*=* ]]; then
        option=$(_rftools_long "$tool" "${cur%%=*}")
        _rftools_value "$option" "${cur#*=}"
        # Without a cut at the '=', readline replaces the whole word.
        ((split)) || COMPREPLY=("${COMPREPLY[@]/#/${option%=}=}")
        return
    fi
    if ((!options_end)) && [[ $tool == rfquery && $cur == -*([hVwLq])p?* ]]; then
        # The list glued to -p, as in "-pid,dl".
        local head=${cur%%p*}p
        _rftools_value --param "${cur#"$head"}"
        COMPREPLY=("${COMPREPLY[@]/#/$head}")
        return
    fi
    if ((!options_end)) && [[ $cur == -* ]]; then
        _rftools_offer "$cur" "$(_rftools_options "$tool" | tr -d =)"
        return
    fi
    # The places of TOOL's arguments: the port first, the speed mode second in rfquery and rfsend,
    # sixth in rfconfig; rfsend's orders from the third place on, free text.
    ((place++))
    if [[ $tool == rfnet ]]; then
        _rftools_net "$place" "$command" "$cur"
        return
    fi
    local last=0 speed_place=2
    case $tool in
    rfquery) last=2 ;;
    rfconfig) last=6 speed_place=6 ;;
    rfsend) last=-1 ;;
    esac
    if ((place == 1 && last != 0)); then
        _rftools_ports "$cur"
    elif ((place == speed_place && last != 0)); then
        _rftools_speeds "$cur" "$_rftools_modes"
    elif [[ $tool == rfconfig ]] && ((place == 5)); then
        _rftools_speeds "$cur" "0 1 2 3 4 5 6 7"
    elif ((last >= 0 && place > last)); then
        # No argument fits here: what is left to give are options.
        _rftools_offer "$cur" "$(_rftools_options "$tool" | tr -d =)"
    fi
}

complete -F _rftools rfquery rfconfig rfsend rfnet rfsim
