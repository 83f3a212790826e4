#!/usr/bin/env bash
# The bash completion of the three programs, asked as bash asks it when Tab is pressed, through
# Debian's bash-completion: what a few words complete to, in a folder with a few files; and every
# option of each program's --help among the completions of "--", so that the two cannot drift.
# Usage: test_completion.sh BUILD_DIR [COMPLETION_FILE]
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
script=${2:-$root/packaging/completion/nmirbto-export}
framework=/usr/share/bash-completion/bash_completion
[ -r "$framework" ] || { echo "test_completion: falta bash-completion ($framework)" >&2; exit 1; }
work=$(mktemp -d /tmp/nmirbto-completion.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/esquema" "$work/salida"
: >"$work/nomina.sqlite"
: >"$work/nomina-2024-12.csv"
: >"$work/notas.txt"
: >"$work/ventana.png"

# The completions of a command line whose last word is being typed, one a line, sorted.
complete_line() {
  (cd "$work" && bash --norc --noprofile -c '
    source "$1"; source "$2"
    line=$3
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line COMP_POINT=${#line}
    registered=$(complete -p "${COMP_WORDS[0]}") || exit 3
    function=$(sed -n "s/.*-F \([^ ]*\) .*/\1/p" <<<"$registered")
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' complete "$framework" "$script" "$1" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')
}

failures=0
while IFS='|' read -r line want; do
  got=$(complete_line "$line")
  if [ "$got" != "$want" ]; then
    echo "test_completion: «$line» completa «$got», no «$want»" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
nmirbto-export --rep|--report
nmirbto-export --no|--no-duplicate
nmirbto-export --to|--to --totals --totals=
nmirbto-export --report |nomina parafiscales provisiones registro-terceros seguridad-social terceros
nmirbto-export --report seg|seguridad-social
nmirbto-export --totals=|csv text
nmirbto-export --filter COD_C|COD_CONT COD_CUEN
nmirbto-export --out |esquema nomina-2024-12.csv salida
nmirbto-export --db |esquema nomina.sqlite salida
nmirbto-export --report nomina --from |
veltra-host --sc|--screenshot
veltra-host --screenshot |esquema salida ventana.png
nmirbto-demo-db --sq|--sqlite
nmirbto-demo-db --schema-dir |esquema salida
nmirbto-demo-db --to|--to-month
CASES

# Every option that a program's help names is offered after "--".
for program in nmirbto-export veltra-host nmirbto-demo-db; do
  offered=" $(complete_line "$program --") "
  for option in $("$build/bin/$program" --help | grep -oP -- '--[a-z][a-z0-9-]*[a-z0-9](?=[^a-z0-9*-]|$)' | sort -u); do
    if [[ $offered != *" $option "* ]]; then
      echo "test_completion: $program -- no ofrece $option" >&2
      failures=$((failures + 1))
    fi
  done
done
echo "test_completion: $failures fallas"
((failures == 0))
