# bash completion for rfquery, rfconfig, rfsend and rfsim (rftools).

_rftools_ports() {
    local ports="S0 S1 USB0 USB1" device
    for device in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $device ]] && ports+=" $device"
    done
    COMPREPLY=($(compgen -W "$ports" -- "$1"))
}

_rftools_speeds() {
    COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 1200 2400 4800 9600 19200 38400 57600 115200" \
        -- "$1"))
}

_rftools() {
    local cur=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
    local place=$COMP_CWORD tool=${COMP_WORDS[0]##*/}
    COMPREPLY=()
    if [[ $tool == rfsim ]]; then
        case $previous in
        --bd) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7" -- "$cur")) ;;
        --link | --log) COMPREPLY=($(compgen -f -- "$cur")) ;;
        --gt | --ct | --ni) ;;
        *) COMPREPLY=($(compgen -W "--bd --gt --ct --ni --strict-lf --link --log --help
            --version" -- "$cur")) ;;
        esac
        return
    fi
    if ((place == 1)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "-h --help --version" -- "$cur"))
        return
    fi
    # The speed mode's place: second for rfquery and rfsend, sixth for rfconfig.
    local speed_place=2
    [[ $tool == rfconfig ]] && speed_place=6
    if ((place == 1)); then
        _rftools_ports "$cur"
    elif ((place == speed_place)); then
        _rftools_speeds "$cur"
    fi
}

complete -F _rftools rfquery rfconfig rfsend rfsim
