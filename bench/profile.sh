#!/usr/bin/env bash
# Where the time of a run goes. By default one run under valgrind's callgrind (instruction
# counts), then the functions with the most instructions of their own, the heaviest call paths,
# the parts of a run (progress window, datasets, files) and the steps of a whole batch run
# (start-up, preview, summary read, lines, commit, verification, hashing, history). Callgrind runs some 50 times slower,
# so whatever the run paces by the clock (repaints at most once per display frame) shows there
# far more often than in a real run; --perf samples a run at full speed instead (perf's software
# clock with DWARF call graphs; works without hardware counters), and also sees system calls.
#
#   bash bench/profile.sh [journal|partners|preview] [--perf] [--employees N] [--top K] [--out FILE]
#
# journal (default): a "Nómina" run with prototype 1 over 2024-12 of a month database with N
# employees (default 4000 under callgrind, 40000 with --perf: 100,000 / 1,000,000 movements).
# partners: a "Registro de Terceros" run over 2024 with N hires (default 2000 / 20000).
# preview: bench_preview over the month database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin
what=journal
employees=""
top=30
out=""
perf=0
while (($#)); do
  case $1 in
  journal | partners | preview) what=$1 ;;
  --perf) perf=1 ;;
  --employees) employees=${2:?}; shift ;;
  --top) top=${2:?}; shift ;;
  --out) out=${2:?}; shift ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  *) echo "profile.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if ((perf)); then
  command -v perf >/dev/null || { echo "profile.sh: perf is missing (Debian: linux-perf)" >&2; exit 2; }
else
  command -v valgrind >/dev/null || { echo "profile.sh: valgrind is missing (bash scripts/setup.sh)" >&2; exit 2; }
fi
data=${NMIRBTO_BENCH_DATA:-/tmp/nmirbto-bench}
stamp=$(cat "$bin/nmirbto-demo-db" "$root"/db/schema/*.sql | md5sum | cut -c1-12)
dbdir=$data/db-$stamp
mkdir -p "$dbdir"
work=$(mktemp -d "$data/profile.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The profiled runs' history goes with them.
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/data
if ((perf)); then
  [ -n "$out" ] || out=$data/perf.$what.data
else
  [ -n "$out" ] || out=$data/callgrind.$what.out
fi

case $what in
journal | preview)
  : "${employees:=$((perf ? 40000 : 4000))}"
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
  : "${employees:=$((perf ? 20000 : 2000))}"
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

# The functions that make up a run, for the parts table of either tool.
parts='QWidget::repaint|vcl::TLabel::SetCaption|vcl::TGauge::Set|TFrmInfoP50::[A-Za-z]+|SClientDataSet::(Fetch|OpenSource)|(Sqlite|Pg)Connection::(ExecuteInPackets|OpenRows|FillPacket)|SpooledRowSource::[A-Za-z]+|db::DataSet::FetchUpTo|RowSet::(WriteTo|ReadFrom)|LinesFile::[A-Za-z]+|rtl::SaveFilesTogether|sqlite3_step|sqlite3BtreeBeginTrans|rtl::SaveLinesToFile|TApplication::ProcessMessages|db::DataSet::Open|(Partner|Journal)Run::Run|RunFrame::RunInFrame|JournalRun::WriteMovements|PartnerRun::WriteEmployees|journal::OpenSummary|FormatLine|TDtmNmIRbto::[A-Za-z]+|TVLDBQbe::Reopen|fcntl|fstatat|pread'

echo "profiling: ${cmd[*]}"
if ((perf)); then
  QT_QPA_PLATFORM=offscreen perf record -q -e cpu-clock -F 999 --call-graph dwarf,16384 -o "$out" \
    -- "${cmd[@]}" >/dev/null 2>"$work/perf.log" || { tail -20 "$work/perf.log"; exit 1; }
  echo ""
  echo "== time samples of their own (self), top $top"
  perf report -i "$out" --no-children --sort dso,symbol --stdio -g none 2>/dev/null |
    grep -v '^#' | grep '%' | awk -v n="$top" 'NR <= n' | sed -E 's/ +- +- *$//'
  echo ""
  echo "== the parts of a run (with callees)"
  perf report -i "$out" --children --sort symbol --stdio -g none 2>/dev/null | grep -v '^#' |
    grep '%' | grep -E "$parts" | sed -E 's/ +- +- *$//' |
    awk '{ k = $0; sub(/^ *[0-9.]+% +[0-9.]+% +/, "", k); if (!(k in seen)) { seen[k] = 1; print } }'
  echo ""
  echo "profile kept in $out (perf report -i $out)"
  exit 0
fi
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
  grep -E "$parts" |
  sed -E 's#\[[^]]*/([^]/]+)\]#[\1]#; s#'"$root"'/##' |
  awk '{ k = $0; sub(/^[ 0-9,]+\([ 0-9.%]+\) +/, "", k); sub(/^[^:]*:/, "", k); sub(/ \[.*$/, "", k)
         if (!(k in seen)) { seen[k] = 1; print } }'
echo ""
echo "== the steps of a run (inclusive instructions; the hash runs on a thread of its own)"
# Valgrind's processor has no SHA extensions, so under callgrind the files' hash is Qt's portable
# code: at full speed on a processor that has them it costs some seven times less.
callgrind_annotate --inclusive=yes "$out" 2>/dev/null | awk -v total="$(sed -n 's/.*refs: *//p' "$work/valgrind.log" | tr -d ',')" '
  function take(name, re) { if (!(name in v) && $0 ~ re) { n = $1; gsub(",", "", n); v[name] = n } }
  /^ *[0-9,]+ \( *[0-9.]+%\)  / {
    take("preview", ":hosts::FormDriver::OpenPreview\\(")
    take("accept", ":hosts::FormDriver::Accept\\(")
    take("summary", ":journal::OpenSummary\\(")
    take("lines", ":(journal::JournalRun::WriteMovements|partners::PartnerRun::WriteEmployees)\\(")
    take("commit", ":rtl::SaveFilesTogether\\(")
    take("verification", ":hosts::Verify(Journal|Partners)\\(")
    take("hash", "FileHash::FileHash\\(QString const&\\)::\\{lambda\\(\\)#1\\}> > >::_M_run\\(\\) \\[")
    take("overlap", ":hosts::RunHistory::Overlapping\\(")
    take("add", ":hosts::RunHistory::Add\\(")
  }
  END {
    run = v["accept"] - v["summary"] - v["lines"] - v["commit"]
    history = v["overlap"] + v["add"]
    rest = total - v["preview"] - v["accept"] - v["verification"] - v["hash"] - history
    printf "%-44s %15s %7s\n", "step", "instructions", "share"
    row("start-up and the end of the process", rest)
    row("fill the window, open the preview", v["preview"])
    row("summary read (the statement, the spool)", v["summary"])
    row("lines (window messages, lookups, format, write)", v["lines"])
    row("commit (fsync, link, rename)", v["commit"])
    row("the run frame (progress window, closing)", run)
    row("verification of the written files", v["verification"])
    row("hashing (SHA-256, its own thread)", v["hash"])
    row("history (overlap, the record)", history)
    row("in all", total)
  }
  function row(what, n) { printf "%-44s %15.0f %6.2f %%\n", what, n, 100 * n / total }'
echo ""
echo "profile kept in $out (callgrind_annotate --tree=caller $out for callers)"
