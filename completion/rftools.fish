# fish completion for rfquery, rfconfig, rfsend, rfnet and rfsim (rftools).
# One file for the five programs: it is installed as rfquery.fish and linked under the other
# names, since fish loads a command's completions by the command's name. Loading it again under
# another name first erases what it defined, so the definitions never pile up.

# The long options of TOOL, those that take a value marked with a trailing '='.
function __rftools_long_options --argument-names tool
    switch $tool
        case rfsim
            echo --bd= --gt= --ct= --ni= --strict-lf --link= --log= --answer-delay= --error-on= \
                --silent-after= --no-wire-time --remote-data= --every= --nodes= --ap= \
                --radio-delay= --unreachable= --radio-loss= --seed= --receive-buffer= \
                --adapter-latency= --late-node= --twice-node= --moving-node= --away-node= \
                --sleeping-node= --daemon --help --version | string split ' '
            return
        case rfnet
            echo --help --version --quiet --timeout= --lock-wait= --json --list-ports --api --check \
                --no-write --partial --dot --with-network --onto= | string split ' '
            return
        case rfquery
            echo --param= --save= --rediscover= | string split " "
        case rfsend
            echo --rediscover= --orders-from= | string split " "
        case rfconfig
            echo --write --load= --check --no-write --force --with-network | string split " "
    end
    string split ' ' -- '--help --version --wait --quiet --timeout= --guard-time= --lock-wait= --json --list-ports --api --remote= --flow='
end

# Whether TOKEN, an option of TOOL, takes the next token as its value: a long option named in
# full or by getopt_long's unique abbreviation, or a cluster of short ones ending in rfquery's -p.
function __rftools_takes_next --argument-names tool token
    if string match -qr -- '^--[^=]+$' $token
        set -l options (__rftools_long_options $tool)
        set -l named (string match -- "$token=" $options; or string match -- $token $options)
        or set named (string match -- "$token*" $options)
        test (count $named) = 1; and string match -q -- '*=' $named
    else
        test $tool = rfquery; and string match -qr -- '^-[hVwLq]*p$' $token
    end
end

# The argument place of the token being completed (1 is the port), counted after the options as
# getopt_long does; 0 when the token is an option's value or an option. Options stand anywhere
# until "--".
function __rftools_place
    set -l tokens (commandline -opc)
    set -l tool (string replace -r '.*/' '' -- $tokens[1])
    set -l place 0
    set -l options_end 0
    set -l value_next 0
    for token in $tokens[2..-1]
        if test $value_next = 1
            set value_next 0
        else if test $options_end = 1; or not string match -qr -- '^-.' $token
            set place (math $place + 1)
        else if test $token = --
            set options_end 1
        else if __rftools_takes_next $tool $token
            set value_next 1
        end
    end
    if test $value_next = 1
        echo 0
    else if test $options_end = 0; and string match -q -- '-*' "$(commandline -ct)"
        echo 0
    else
        math $place + 1
    end
end

function __rftools_place_is
    test (__rftools_place) = $argv[1]
end

# Whether no argument fits in the current place, so that what is left to give are options:
# after rfquery's speed mode or rfconfig's, and anywhere in rfsim, which takes no arguments.
function __rftools_beyond
    set -l tool (string replace -r '.*/' '' -- (commandline -opc)[1])
    set -l place (__rftools_place)
    switch $tool
        case rfquery
            test $place -gt 2
        case rfconfig
            test $place -gt 6
        case rfsim
            test $place -gt 0
        case '*'
            return 1
    end
end

# The options of the command being completed, with their descriptions.
function __rftools_options
    complete -C "$(commandline -opc)[1] -"
end

# The place of the port: rfnet's command comes before it.
function __rftools_port_place
    string match -q -- '*rfnet' (commandline -opc)[1]; and echo 2; or echo 1
end

function __rftools_is_port_place
    __rftools_place_is (__rftools_port_place)
end

# A port place whose token has a '/' in it is a path: file names.
function __rftools_port_path
    __rftools_is_port_place; and string match -q -- '*/*' "$(commandline -ct)"
end

function __rftools_ports
    printf '%s\tport name\n' S0 S1 USB0 USB1
    for device in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM*
        test -e $device; and printf '%s\tserial device\n' $device
    end
end

set -g __rftools_rates 1200 2400 4800 9600 19200 38400 57600 115200

# The module's speed modes 0..7, as BD takes them.
function __rftools_bd
    for mode in (seq 0 7)
        printf '%s\t%s bit/s\n' $mode $__rftools_rates[(math $mode + 1)]
    end
end

# What the tools take in the speed place: a mode, a bit rate or auto.
function __rftools_modes
    __rftools_bd
    printf '%s\tbit/s\n' $__rftools_rates
    printf 'auto\ttry each speed until the module answers\n'
end

# Completes the last entry of the comma-separated list being typed after --param.
function __rftools_parameters
    set -l list (string replace -r -- '^(--param=|-[hVwLq]*p)' '' "$(commandline -ct)")
    set -l head (string match -r -- '.*,' "$list")
    # Every parameter that rfquery --param reads, as the tools' catalog has them.
    for parameter in ch id dh dl my mm rr rn nt no ce sc sd a1 a2 ee ni pl ca sm st sp dp so bd nb ro ap pr d0 d1 d2 d3 d4 d5 d6 d7 d8 iu it ic ir ia p0 p1 pt rp ct gt cc hv vr sh sl db ec ea
        echo "$head$parameter"
    end
end

# The tools' shared options and argument places.
for tool in rfquery rfconfig rfsend
    complete -c $tool -e
    complete -c $tool -f
    complete -c $tool -s h -l help -d 'show the help page'
    complete -c $tool -s V -l version -d 'show the version'
    complete -c $tool -s w -l wait -d 'wait for each answer instead of fixed delays'
    complete -c $tool -s q -l quiet -d 'no transcript: only errors, hints and summaries'
    complete -c $tool -l timeout -x -d 'ms to wait for each answer, 1..600000'
    complete -c $tool -l guard-time -x -d "the module's guard time GT in ms, 2..3300"
    complete -c $tool -l lock-wait -x -d 'seconds to wait for another program to free the port, 0..3600'
    complete -c $tool -l json -d 'the answers as JSON on stdout (implies --wait)'
    complete -c $tool -s L -l list-ports -d 'list the serial devices present'
    complete -c $tool -l api -d 'API mode, AP=1 (--api=escaped: AP=2)'
    complete -c $tool -l remote -x -a all -d 'over the air to this module: 16 hex digits, its MY, or all'
    complete -c $tool -l flow -x -a 'rtscts none' -d 'flow control on the line (default none)'
    complete -c $tool -n 'string match -q -- "--api=*" "$(commandline -ct)"' -a --api=escaped \
        -d 'API mode with escapes, AP=2'
    complete -c $tool -n '__rftools_place_is 1; and not __rftools_port_path' -a '(__rftools_ports)'
    complete -c $tool -n __rftools_port_path -F
end

for tool in rfquery rfsend
    complete -c $tool -l rediscover -x -a '0 1 2 3 4 5 6 7 8 9' \
        -d 'with --remote all: up to N more discoveries'
end
# rfnet: its command, the port, the speed mode, then the command's own arguments.
function __rftools_net_command
    for token in (commandline -opc)[2..-1]
        if contains -- $token list set backup check restore
            echo $token
            return
        end
    end
end

# What rfnet set may change on a whole network: the settings, not keys, BD or AP; each with its
# '=', the value the user's to type.
function __rftools_settings
    string match -q -- '*=*' "$(commandline -ct)"; and return
    for name in ch id dh dl my mm rr rn nt no ce sc sd a1 a2 ee ni pl ca sm st sp dp so nb ro \
            pr d0 d1 d2 d3 d4 d5 d6 d7 d8 iu it ic ir ia p0 p1 pt rp ct gt cc
        echo $name=
    end
end

complete -c rfnet -e
complete -c rfnet -f
complete -c rfnet -s h -l help -d 'show the help page'
complete -c rfnet -s V -l version -d 'show the version'
complete -c rfnet -l timeout -x -d 'ms to wait for each answer, 1..600000'
complete -c rfnet -l lock-wait -x -d 'seconds to wait for another program to free the port, 0..3600'
complete -c rfnet -l flow -x -a rtscts -d 'hardware flow control on the line'
complete -c rfnet -l json -d 'the result as JSON on stdout'
complete -c rfnet -s L -l list-ports -d 'list the serial devices present'
complete -c rfnet -l api -d 'API mode, AP=1 (--api=escaped: AP=2)'
complete -c rfnet -n 'string match -q -- "--api=*" "$(commandline -ct)"' -a --api=escaped \
    -d 'API mode with escapes, AP=2'
complete -c rfnet -s q -l quiet -d 'no transcript'
complete -c rfnet -l check -d 'set, restore: change nothing, show what would change'
complete -c rfnet -l no-write -d 'set, restore: no atwr'
complete -c rfnet -l partial -d 'set: go on with the nodes that took the values'
complete -c rfnet -l dot -d 'list: the network as a Graphviz graph'
complete -c rfnet -l with-network -d 'restore: the parameters that decide reach too'
complete -c rfnet -l onto -x -d 'restore: onto this new module, 16 hex digits'
complete -c rfnet -n '__rftools_place_is 1' -a 'list set backup check restore'
complete -c rfnet -n '__rftools_place_is 2; and not __rftools_port_path' -a '(__rftools_ports)'
complete -c rfnet -n __rftools_port_path -F
complete -c rfnet -n '__rftools_place_is 3' -a '(__rftools_modes)'
complete -c rfnet -n 'test "$(__rftools_net_command)" = set; and test (__rftools_place) -gt 3' \
    -a '(__rftools_settings)'
complete -c rfnet -n 'contains -- "$(__rftools_net_command)" backup check restore; and __rftools_place_is 4' \
    -a '(__fish_complete_directories)'

complete -c rfquery -s p -l param -x -a '(__rftools_parameters)' \
    -d 'read these parameters instead of the nine'
# The list glued to -p, as in "-pid,dl".
complete -c rfquery -n 'string match -qr -- "^-[hVwLq]*p." "$(commandline -ct)"' \
    -a '(string match -r -- "^-[hVwLq]*p" "$(commandline -ct)")(__rftools_parameters)'
complete -c rfquery -n '__rftools_place_is 2' -a '(__rftools_modes)'

complete -c rfconfig -l write -d 'send atwr after the four settings'
complete -c rfconfig -l load -r -F -d 'set the module as a profile says'
complete -c rfconfig -l check -d 'with --load: change nothing, show what differs'
complete -c rfconfig -l no-write -d 'with --load: no atwr'
complete -c rfconfig -l force -d 'with --load: a profile of another family'
complete -c rfconfig -l with-network -d 'with --load and --remote: the values that decide reach too'
complete -c rfsend -l orders-from -r -F -d 'also the orders in FILE (- for standard input)'
complete -c rfquery -l save -r -F -d 'read the whole configuration into a profile'
complete -c rfconfig -n '__rftools_place_is 5' -a '(__rftools_bd)'
complete -c rfconfig -n '__rftools_place_is 6' -a '(__rftools_modes)'

# rfsend's orders, from the third place on, are free text.
complete -c rfsend -n '__rftools_place_is 2' -a '(__rftools_modes)'

# The emulator: options only.
complete -c rfsim -e
complete -c rfsim -f
complete -c rfsim -l bd -x -a '(__rftools_bd)' -d 'interface speed'
complete -c rfsim -l gt -x -d 'guard time in ms, 2..3300'
complete -c rfsim -l ct -x -d 'command-mode timeout in tenths of a second'
complete -c rfsim -l ni -x -d 'node identifier'
complete -c rfsim -l strict-lf -d 'answer ERROR to a line that starts with a line feed'
complete -c rfsim -l link -r -F -d 'also make a symbolic link to the port'
complete -c rfsim -l log -r -F -d 'write each chunk received to a file'
complete -c rfsim -l answer-delay -x -d 'ms from a line\'s CR to its answer'
complete -c rfsim -l error-on -x -d 'answer ERROR to every line of this command' \
    -a 'ID MY DL DH BD SH SL CH NI EE PL VR HV AP CE GT CT CC NT ND KY WR CN'
complete -c rfsim -l silent-after -x -d 'answer N lines, then fall silent'
complete -c rfsim -l no-wire-time -d 'pass bytes without the line\'s byte time'
complete -c rfsim -l remote-data -x -d 'text a remote radio sends'
complete -c rfsim -l every -x -d 'ms between two sends of the remote data'
complete -c rfsim -l nodes -x -d 'remote modules in range, 0..1000'
complete -c rfsim -l ap -x -a '1 2' -d 'API mode: 1, or 2 with escapes'
complete -c rfsim -l radio-delay -x -d 'ms a node takes to answer over the air, 5..10000'
complete -c rfsim -l unreachable -x -d 'nodes that answer ND but fail every later transmission'
complete -c rfsim -l radio-loss -x -d 'percent of the frames on the air lost to noise, 0..100'
complete -c rfsim -l seed -x -d 'seed of the random backoffs, answer times and noise'
complete -c rfsim -l receive-buffer -x -d 'serial receive buffer in bytes, 0 (no limit)..65536'
complete -c rfsim -l adapter-latency -x -d "hand bytes over as a USB adapter's driver does, ms"
complete -c rfsim -l late-node -x -d "N:MS, node N's answers come MS late"
complete -c rfsim -l twice-node -x -d 'nodes that answer each remote command twice'
complete -c rfsim -l moving-node -x -d 'N:MS:NAME=VALUE, node N takes a new value at MS'
complete -c rfsim -l away-node -x -d 'N:FROM:TO, node N out of range from FROM to TO ms'
complete -c rfsim -l sleeping-node -x -d 'N:SP:ST, node N asleep SP ms, awake ST ms, cyclic'
complete -c rfsim -l daemon -d 'go on in the background once the port exists'
complete -c rfsim -s h -l help -d 'show the help page'
complete -c rfsim -s V -l version -d 'show the version'

for tool in rfquery rfconfig rfsim
    complete -c $tool -n __rftools_beyond -a '(__rftools_options)'
end
