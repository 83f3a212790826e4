#!/usr/bin/env bash
# Where the time of a run goes: one run under valgrind's callgrind (instruction counts; this
# machine's perf has no hardware counters), then the functions with the most instructions of
# their own and the heaviest call paths (inclusive).
#
#   bash bench/profile.sh [journal|partners|preview] [--employees N] [--top K] [--out FILE]
#
# journal (default): a "Nómina" run with prototype 1 over 2024-12 of a month database with N
# employees (default 4000: 100,000 movements; callgrind runs some 50 times slower than the run).
# partners: a "Registro de Terceros" run over 2024 with N hires (default 2000).
# preview: bench_preview over the month database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
what=journal
employees=""
top=30
out=""
while (($#)); do
  case $1 in
  journal | partners | preview) what=$1 ;;
  --employees) employees=${2:?}; shift ;;
  --top) top=${2:?}; shift ;;
  --out) out=${2:?}; shift ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  *) echo "profile.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
command -v valgrind >/dev/null || { echo "profile.sh: valgrind is missing" >&2; exit 2; }
data=${NMIRBTO_BENCH_DATA:-/tmp/nmirbto-bench}
stamp=$(cat "$bin/nmirbto-demo-db" "$root"/db/schema/*.sql | md5sum | cut -c1-12)
dbdir=$data/db-$stamp
mkdir -p "$dbdir"
work=$(mktemp -d "$data/profile.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -n "$out" ] || out=$data/callgrind.$what.out

case $what in
journal | preview)
  : "${employees:=4000}"
  db=$dbdir/month-$employees.sqlite
  [ -f "$db" ] || "$bin/nmirbto-demo-db" --sqlite "$db" --employees "$employees" --months 1 --quiet
  if [ "$what" = journal ]; then
    cmd=("$bin/nmirbto-export" --db "$db" --company 1 --report nomina --from 2024-12-01
      --to 2024-12-31 --prototype 1 --out "$work/lines.csv" --quiet)
  else
    cmd=("$bin/bench_preview" --db "$db" --company 1 --from 2024-12-01 --to 2024-12-31)
  fi
  ;;
partners)
  : "${employees:=2000}"
  db=$dbdir/hires-$employees.sqlite
  [ -f "$db" ] || "$bin/nmirbto-demo-db" --sqlite "$db" --employees "$employees" \
    --hires "$employees" --movements-per-employee 0 --quiet
  cmd=("$bin/nmirbto-export" --db "$db" --company 1 --report registro-terceros
    --from 2024-01-01 --to 2024-12-31 --out "$work/partners.csv" --quiet)
  ;;
esac

# The table of functions without its headings, and each object file by its name alone.
annotate() {
  callgrind_annotate "$1" "$out" 2>/dev/null | sed -n '/file:function$/,$p' | sed -n "3,$((top + 2))p" |
    sed -E 's#\[[^]]*/([^]/]+)\]#[\1]#; s#'"$root"'/##'
}

echo "profiling: ${cmd[*]}"
QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$out" "${cmd[@]}" \
  2>"$work/valgrind.log" >/dev/null || { tail -20 "$work/valgrind.log"; exit 1; }
grep -E 'refs:' "$work/valgrind.log" | sed 's/^==[0-9]*== *//'
echo ""
echo "== instructions of their own (exclusive), top $top"
annotate --inclusive=no
echo ""
echo "== with their callees (inclusive), top $top"
annotate --inclusive=yes
echo ""
echo "== the parts of a run (inclusive): progress window and its repaints, datasets, files"
callgrind_annotate --inclusive=yes "$out" 2>/dev/null |
  grep -E '^ *[0-9,]+ \( *[0-9.]+%\)  (\?\?\?|[^ ]+\.(cpp|h|c|S)):' |
  grep -E 'QWidget::repaint\(\) |vcl::TLabel::SetCaption|vcl::TGauge::Set|TFrmInfoP50::[A-Za-z]+\(|SClientDataSet::Fetch|(Sqlite|Pg)Connection::Execute|rtl::SaveLinesToFile|TApplication::ProcessMessages|db::DataSet::Open\(\)|(Partner|Journal)Run::Run|journal::OpenSummary|FormatLine|TDtmNmIRbto::' |
  sed -E 's#\[[^]]*/([^]/]+)\]#[\1]#; s#'"$root"'/##' |
  awk '{ k = $0; sub(/^[ 0-9,]+\([ 0-9.%]+\) +/, "", k); sub(/^[^:]*:/, "", k); sub(/ \[.*$/, "", k)
         if (!(k in seen)) { seen[k] = 1; print } }'
echo ""
echo "profile kept in $out (callgrind_annotate --tree=caller $out for callers)"
