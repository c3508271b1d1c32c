# Completes command lines in fish with the completion FILE, loaded as an installed one is: from
# a folder of fish_complete_path, under each program's name (links to FILE). Prints what is
# offered for each line of standard input, one output line per input line, the offers
# blank-separated.
# Usage: fish --no-config completion_fish.fish FILE <lines
set -l folder (mktemp -d); or exit 2
for program in rfquery rfconfig rfsend rfsim
    ln -s (realpath $argv[1]) $folder/$program.fish
end
set fish_complete_path $folder
# All lines first: what a completion runs must not read the ones that follow.
for line in (cat)
    set -l offers (complete -C "$line" </dev/null | string replace -r '\t.*' '')
    echo "$offers"
end
rm -r $folder
