#!/usr/bin/env bash
# rastelctl's bash completion as bash-completion runs it: channel names in
# either case, a command's words once, options after them.
# Usage: completion_test.sh RASTELCTL COMPLETION-FILE
set -u
ctl_dir=$(dirname "$(realpath "$1")")
completion=$2
. "$(dirname "$0")/e2e_common.sh"
[ -f /usr/share/bash-completion/bash_completion ] || fail "needs bash-completion"
complete_line() {  # complete_line WORDS...: what completing the last word offers
    PATH="$ctl_dir:$PATH" bash -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        _rastelctl rastelctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$completion" "$@"
}
while IFS='|' read -r line want; do
    eval "set -- $line"
    got=$(complete_line "$@")
    got=$(echo $got) want=$(echo $want)  # blanks folded
    label="'$line': got '$got', want '$want'" check [ "$got" = "$want" ]
done <<'CASES'
rastelctl "tune" "e1"|E10 E11 E12 
rastelctl "tune" "E1"|E10 E11 E12 
rastelctl "tune" "se2"|SE2 SE20 
rastelctl "step" "u"|up up2 
rastelctl "step" "up" ""|--config --driver --fast --from --help --json --pll-off --precision --radio --tuner --version -q 
rastelctl "search" "up" "u"|
rastelctl "--json" "su"|survey 
rastelctl "survey" "--format" "c"|csv 
rastelctl "survey" "--l"|--lang 
rastelctl "survey" "--lang" ""|cs en 
rastelctl "survey" "--lang" "cs" "-o" "s.html" "--n"|--need-picture 
rastelctl "sn"|snapshot 
rastelctl "tu"|tune tuners 
rastelctl "--tuner" "4"|40 41 42 43 44 45 46 47 48 49 
rastelctl "--tuner" "43" "tune" "c12"|C12 C120 C121 C122 C123 C124 C125 
rastelctl "snapshot" "se2"|SE2 SE20 
rastelctl "snapshot" "E5" "--f"|--fast --frames --from 
rastelctl "li"|listen 
rastelctl "listen" "se2"|SE2 SE20 
rastelctl "listen" "E5" "--s"|--seconds 
rastelctl "listen" "--radio" "e1"|
rastelctl "listen" "--seconds" "2" "--r"|--radio 
rastelctl "tune" "--r"|--radio 
rastelctl "tune" "--s"|--sound 
rastelctl "tune" "E5" "--sound" "l"|lang1 lang2 
rastelctl "tune" "--sound" "lang2" "E1"|E10 E11 E12 
rastelctl "--radio" "tune" "e1"|
rastelctl "survey" "--radio" "--format" ""|csv html json radio 
rastelctl "survey" "--format" "r"|
rastelctl "survey" "--radio" "--r"|--rds-wait 
rastelctl "status" "--radio" "--r"|--radio --rds-wait 
rastelctl "status" "--r"|--radio 
CASES
finish
