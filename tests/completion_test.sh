#!/bin/bash
# Completion in one shell: for every case of the table, what SHELL's completion offers must be
# exactly the words the case lists, in any order, or in the case's order where its offers start
# with '='. Skipped (status 77) when SHELL is absent.
# Usage: completion_test.sh bash|zsh|fish COMPLETION_DIR CASES
set -u
shell=$1
completion=$(realpath "$2")
cases=$(realpath "$3")
here=$(realpath "$(dirname "$0")")
if ! command -v "$shell" >/dev/null; then
    echo "completion ($shell): $shell is not installed here, skipped"
    exit 77
fi

common="-h --help -V --version -w --wait -q --quiet --timeout --guard-time --lock-wait --json -L
    --list-ports --api --remote --flow"
declare -A lists=(
    [names]="S0 S1 USB0 USB1"
    [devices]="/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 /dev/ttyUSB0
        /dev/ttyACM0"
    [bd]="0 1 2 3 4 5 6 7"
    [modes]="0 1 2 3 4 5 6 7 1200 2400 4800 9600 19200 38400 57600 115200 auto"
    [params]="ch id dh dl my mm rr rn nt no ce sc sd a1 a2 ee ni pl ca sm st sp dp so bd nb ro ap pr
        d0 d1 d2 d3 d4 d5 d6 d7 d8 iu it ic ir ia p0 p1 pt rp ct gt cc hv vr sh sl db ec ea"
    [options-rfquery]="$common -p --param --save --rediscover"
    [options-rfconfig]="$common --write --load --check --no-write --force --with-network"
    [options-rfsend]="$common --rediscover --orders-from"
    [options-rfnet]="-h --help -V --version -q --quiet --timeout --lock-wait --flow --json -L --list-ports --api
        --check --no-write --partial --dot --with-network --onto"
    [commands]="list set backup check restore"
    [options-rfsim]="--bd --gt --ct --ni --strict-lf --link --log --answer-delay --error-on
        --silent-after --no-wire-time --remote-data --every --nodes --ap --radio-delay
        --unreachable --radio-loss --seed --receive-buffer --adapter-latency --late-node --twice-node
        --moving-node --away-node --sleeping-node --daemon -h --help -V
        --version"
)

# expanded WORDS...: the words one a line, lists expanded, in their order.
expanded() {
    local word
    for word in "$@"; do
        if [[ $word == @* ]]; then
            printf '%s\n' ${lists[${word#@}]}
        else
            printf '%s\n' "$word"
        fi
    done
}

# sorted WORDS...: the same, sorted.
sorted() {
    expanded "$@" | sort
}

lines=()
wanted=()
ordered=()
skipped=0
while IFS='|' read -r line offers shells; do
    [[ -z $line || $line == '#'* ]] && continue
    if [[ -n $shells && " $shells " != *" $shell "* ]]; then
        continue
    fi
    if [[ " $(sorted $offers | tr '\n' ' ')" == *' /dev/'* && -z ${RFTOOLS_MADE_UP_DEVICES-} ]]; then
        skipped=$((skipped + 1))
        continue
    fi
    lines+=("$line")
    if [[ $offers == =* ]]; then
        ordered+=(1)
        wanted+=("$(expanded ${offers#=})")
    else
        ordered+=(0)
        wanted+=("$(sorted $offers)")
    fi
done <"$cases"

# File names are completed in a folder of one known file. The programs are stand-ins on PATH,
# since fish loads a command's completion only for a command it finds.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/files" "$folder/bin"
: >"$folder/files/dev.link"
for program in rfquery rfconfig rfsend rfnet rfsim; do
    printf '#!/bin/sh\nexit 1\n' >"$folder/bin/$program"
    chmod +x "$folder/bin/$program"
done
PATH=$folder/bin:$PATH
cd "$folder/files" || exit 2
case $shell in
bash) run=(bash --norc --noprofile "$here/completion_bash.sh" "$completion/rftools.bash") ;;
zsh) run=(zsh -f "$here/completion_zsh.zsh" "$completion") ;;
fish) run=(fish --no-config "$here/completion_fish.fish" "$completion/rftools.fish") ;;
esac
mapfile -t got < <(printf '%s\n' "${lines[@]}" | timeout 120 "${run[@]}")

failures=0
for i in "${!lines[@]}"; do
    if ((ordered[i])); then
        offered=$(expanded ${got[i]-})
    else
        offered=$(sorted ${got[i]-})
    fi
    if [[ $offered != "${wanted[i]}" ]]; then
        echo "FAIL ($shell): '${lines[i]}' offers '${offered//$'\n'/ }'," \
            "expected '${wanted[i]//$'\n'/ }'"
        failures=$((failures + 1))
    fi
done
((skipped == 0)) || echo "completion ($shell): $skipped cases need the made-up devices, skipped"
((failures == 0)) && echo "completion ($shell): all ${#lines[@]} cases passed"
exit $((failures > 0))
