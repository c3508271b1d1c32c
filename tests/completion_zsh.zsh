# Completes command lines in an interactive zsh on a pseudo-terminal, as a user pressing Tab
# would, with the completion functions of DIR; prints what the completion offers for each line of
# standard input, one output line per input line, the offers blank-separated, in the order zsh
# shows them.
# Usage: zsh -f completion_zsh.zsh DIR <lines
zmodload zsh/zpty || exit 2
emulate -L zsh

local setup=$(mktemp) || exit 2
trap 'rm -f $setup' EXIT
# The inner shell: no prompt, the completion system with DIR first in fpath, and Tab bound to a
# widget that completes and then prints every match offered between two marks.
cat >$setup <<EOF
PROMPT= RPROMPT= PS2=
unset zle_bracketed_paste
# No listing below the line: a long one asks "do you wish to see all", eating the next key.
unsetopt auto_list
fpath=(${(q)1} \$fpath)
autoload -Uz compinit && compinit -u -D
zstyle ':completion:*' insert-tab false
typeset -ga captured
compadd() {
  # Calls that only collect matches (-O, -A, -D) are the helpers' own bookkeeping.
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then
    builtin compadd "\$@"
    return
  fi
  local -a hits apre hpre
  builtin compadd -A hits "\$@"
  # zsh shows a group sorted unless it was added unsorted (-V) or with -o nosort.
  [[ \${@[1,(i)(-|--)]} == *(-V|nosort)* ]] || hits=(\${(o)hits})
  zparseopts -E -a ignored P:=apre p:=hpre
  local head=\$IPREFIX\${\${(j::)apre}#-P}\${\${(j::)hpre}#-p}
  captured+=(\$head\${^hits})
  builtin compadd "\$@"
}
capture() {
  captured=()
  zle complete-word
  print -r -- "@@offers:\${(j: :)\${(u)captured}}@@"
  BUFFER=
}
zle -N capture
bindkey '^I' capture
print -r -- @@ready@@
EOF

zpty shell zsh -f -i || exit 2
local out line
zpty -w shell "source ${(q)setup}"
zpty -r shell out '*@@ready@@*' || exit 2
while IFS= read -r line; do
  zpty -w -n shell "$line"$'\t'
  zpty -r shell out '*@@offers:*@@*' || exit 2
  out=${out##*@@offers:}
  print -r -- ${out%%@@*}
done
zpty -d shell
