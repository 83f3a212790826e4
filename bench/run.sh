#!/usr/bin/env bash
# The benchmark suite: whole runs of the module's programs side by side with the database engine's
# own command-line tool doing the same work, alternated, with medians, ratios and peak memory.
# Benchmarks are not tests: nothing here runs under CTest. Method and figures: docs/performance.md.
# Every side is a whole run of a program: the module's runs include the start-up, the progress
# window's messages, the partner run's contract request per employee, and the batch host's
# verification of the written files and its run history, which is what a person waits for.
#
#   bash bench/run.sh [--quick] [--repeat N] [--budget S] [--only CASE,...] [--data DIR]
#                     [--no-build] [--time-anyway] [--cpu N|any]
#
#   --quick        a tenth of the sizes and 3 rounds, without the years (a few minutes)
#   --repeat N     rounds per case (default 5; each round runs both sides, in alternating order)
#   --budget S     seconds a case may take: after its first round the rounds are cut to fit
#                  (never below one); default 150, with --quick 60
#   --only LIST    some of: preview journal partners growth postgresql prototype save-wait
#                  year year-postgresql (default: all; with --quick all but the two years)
#   --data DIR     where the generated databases are kept between runs
#                  (default $NMIRBTO_BENCH_DATA or /tmp/nmirbto-bench)
#   --no-build     use build/bin as it is
#   --time-anyway  time a case even when its check finds that the two sides differ; its figures
#                  are then marked CHECK FAILED (the run still exits non-zero)
#   --cpu N|any    the CPU both sides run on (default: the last one); any lets the scheduler
#                  place them. On a shared virtual machine the same run moved between CPUs took
#                  from 2.5 to 4.1 s; on one CPU it keeps within a tenth of that
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bin

quick=0
repeat=""
budget=""
only=""
data=${NMIRBTO_BENCH_DATA:-/tmp/nmirbto-bench}
build=1
time_anyway=0
# The last CPU this process may run on (a cpuset need not begin at 0).
cpu=$(awk '/^Cpus_allowed_list/ { n = split($2, a, /[,-]/); print a[n] }' /proc/self/status)
while (($#)); do
  case $1 in
  --quick) quick=1 ;;
  --repeat) repeat=${2:?--repeat N}; shift ;;
  --budget) budget=${2:?--budget SECONDS}; shift ;;
  --only) only=${2:?--only CASE,...}; only=${only//,/ }; shift ;;
  --data) data=${2:?--data DIR}; shift ;;
  --no-build) build=0 ;;
  --time-anyway) time_anyway=1 ;;
  --cpu) cpu=${2:?--cpu N or any}; shift ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

# Sizes. The generator writes employees x 25 movements per month for company 1, and a fifth of
# that again for company 2, which the company scoping must leave out.
if ((quick)); then
  : "${only:=preview journal partners growth postgresql prototype save-wait}"
  month_employees=4000                 # 100,000 movements of company 1 in 2024-12
  partner_hires=(2000 20000)
  wait_employees=20000                 # 500,000 movements
  growth_employees=(1000 4000 8000)    # 25,000 / 100,000 / 200,000
  : "${repeat:=3}"
  : "${budget:=60}"
else
  : "${only:=preview journal partners growth postgresql prototype save-wait year year-postgresql}"
  month_employees=40000                # 1,000,000 movements of company 1 in 2024-12
  partner_hires=(20000 200000)
  wait_employees=200000                # 5,000,000 movements
  growth_employees=(10000 40000 80000) # 250,000 / 1,000,000 / 2,000,000
  : "${repeat:=5}"
  : "${budget:=150}"
fi
company=1
month_from=2024-12-01
month_to=2024-12-31
prototype=1
year_employees=40000 # 2024-01..2024-12: about 12 million movements of company 1
# The prototype case: a prototype of 2,000 concepts, the demo prototype's three and 1,997 that no
# movement has, so that its file is the demo prototype's byte for byte.
wide_prototype=9
wide_concepts=2000
# The year's rounds take a minute each: its budget is four times a case's.
year_budget=$((${budget:-150} * 4))

if ((build)); then
  bash "$root/scripts/build.sh" >/dev/null
fi
for tool in sqlite3 iconv; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (bash scripts/setup.sh)" >&2; exit 2; }
done
for prog in nmirbto-demo-db bench_run bench_preview bench_save_wait; do
  [ -x "$bin/$prog" ] || { echo "run.sh: $bin/$prog is missing (bash scripts/build.sh)" >&2; exit 2; }
done
export_bin=$bin/nmirbto-export
have_export=0
[ -x "$export_bin" ] && have_export=1

# Databases are kept per generator build: a changed generator or schema makes new ones.
stamp=$(cat "$bin/nmirbto-demo-db" "$root"/db/schema/*.sql | md5sum | cut -c1-12)
dbdir=$data/db-$stamp
mkdir -p "$dbdir"
work=$(mktemp -d "$data/work.XXXXXX")
# The hosts record every run in a history: the benchmark's runs go to one of their own.
export XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/data
pgdir=""
cleanup() {
  [ -z "$pgdir" ] || bash "$root/scripts/pg.sh" stop "$pgdir"
  rm -rf "$work"
}
trap cleanup EXIT

say() { printf '%s\n' "$*"; }
results=()
check_failed=0

# ---------------------------------------------------------------------------------------------
# Databases

month_db() { # EMPLOYEES -> path of a SQLite file with one month (2024-12) of movements
  local f=$dbdir/month-$1.sqlite
  if [ ! -f "$f" ]; then
    say "  generating $f (--employees $1 --months 1)" >&2
    "$bin/nmirbto-demo-db" --sqlite "$f" --employees "$1" --months 1 --quiet >&2
  fi
  printf '%s\n' "$f"
}

year_db() { # EMPLOYEES -> path of a SQLite file with twelve months (2024) of movements
  local f=$dbdir/year-$1.sqlite
  if [ ! -f "$f" ]; then
    say "  generating $f (--employees $1 --months 12)" >&2
    "$bin/nmirbto-demo-db" --sqlite "$f" --employees "$1" --months 12 --quiet >&2
  fi
  printf '%s\n' "$f"
}

wide_prototype_db() { # EMPLOYEES -> the month's database with a prototype of 2,000 concepts added
  local f=$dbdir/month-$1-prototype-$wide_concepts.sqlite month
  if [ ! -f "$f" ]; then
    month=$(month_db "$1") && [ -f "$month" ] || return 1
    say "  generating $f (prototype $wide_prototype: $wide_concepts concepts)" >&2
    cp "$month" "$f.part"
    sqlite3 "$f.part" "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT) VALUES ($company, $wide_prototype, 'PROTOTIPO DE $wide_concepts CONCEPTOS');
      INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) SELECT COD_EMPR, $wide_prototype, COD_CONC FROM NM_PROTO WHERE COD_EMPR = $company AND COD_PROT = $prototype;
      WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < $wide_concepts - (SELECT COUNT(*) FROM NM_PROTO WHERE COD_EMPR = $company AND COD_PROT = $prototype))
        INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) SELECT $company, $wide_prototype, 900000 + I FROM N;" >&2 &&
      mv "$f.part" "$f"
  fi
  printf '%s\n' "$f"
}

hires_db() { # HIRES -> path of a SQLite file with that many hires of company 1 in 2024
  local f=$dbdir/hires-$1.sqlite
  if [ ! -f "$f" ]; then
    say "  generating $f (--employees $1 --hires $1 --movements-per-employee 0)" >&2
    "$bin/nmirbto-demo-db" --sqlite "$f" --employees "$1" --hires "$1" \
      --movements-per-employee 0 --quiet >&2
  fi
  printf '%s\n' "$f"
}

# ---------------------------------------------------------------------------------------------
# Timing

# timed TAG STDOUT CMD...: one whole run under bench_run; appends "seconds rss_kib" to TAG's
# samples. A failed run stops the case with its error output.
timed() {
  local tag=$1 out=$2 line status
  shift 2
  [ "$cpu" = any ] || set -- taskset -c "$cpu" "$@"
  line=$("$bin/bench_run" --stdout "$out" --stderr "$work/$tag.err" -- "$@")
  status=${line##* }
  if [ "$status" != 0 ]; then
    say "  $tag: the run failed (status $status):"
    sed 's/^/    /' "$work/$tag.err" | head -20
    return 1
  fi
  awk '{ print $2, $4 }' <<<"$line" >>"$work/$tag.samples"
}

median() { # FILE COLUMN
  sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
maximum() { sort -g -k"$2","$2" "$1" | tail -1 | awk -v c="$2" '{ print $c }'; }

# compare NAME LABEL TARGET MODULE_FN TOOL_FN CHECK_FN
# Round 1 runs the module, then the tool, then CHECK_FN, which compares what both produced and
# sets checked_rows. The remaining rounds (up to REPEAT, as many as the budget allows after
# round 1) alternate which side goes first. Prints the medians, the ratio against TARGET and
# the peak resident memory; the samples stay in $work/samples-NAME.{module,tool}.
# A second floor, when second_fn is set (with second_label, second_target and second_check, which
# compares its output with the module's), is a third side of every round, timed into
# samples-NAME.second and reported on a line of its own: the rounds then go module, tool, second
# and second, tool, module in turn.
second_fn=""
compare() {
  local name=$1 label=$2 target=$3 module_fn=$4 tool_fn=$5 check_fn=$6
  rm -f "$work/module.samples" "$work/tool.samples" "$work/second.samples"
  "$module_fn" || return 1
  "$tool_fn" || return 1
  check_failed=0
  if ! "$check_fn"; then
    ((time_anyway)) || return 1
    say "  timed all the same (--time-anyway); the figures are marked CHECK FAILED"
    check_failed=1
  fi
  if [ -n "$second_fn" ]; then
    "$second_fn" || return 1
    if ! "$second_check"; then
      ((time_anyway)) || return 1
      check_failed=1
    fi
  fi
  local first rounds i
  first=$(cat "$work/module.samples" "$work/tool.samples" "$work"/second.samples 2>/dev/null |
    awk '{ s += $1 } END { print s }')
  rounds=$(awk -v f="$first" -v b="$budget" -v r="$repeat" 'BEGIN {
    n = int(b / f); if (n > r) n = r; if (n < 1) n = 1; print n }')
  for ((i = 2; i <= rounds; i++)); do
    if ((i % 2)); then
      "$module_fn" || return 1
      "$tool_fn" || return 1
      [ -z "$second_fn" ] || "$second_fn" || return 1
    else
      [ -z "$second_fn" ] || "$second_fn" || return 1
      "$tool_fn" || return 1
      "$module_fn" || return 1
    fi
  done
  local key=${name// /-}
  cp "$work/module.samples" "$work/samples-$key.module"
  cp "$work/tool.samples" "$work/samples-$key.tool"
  echo "$checked_rows" >"$work/rows-$key"
  echo "$check_failed" >"$work/failed-$key"
  report "$name" "$label" "$target" "$work/samples-$key.module" "$work/samples-$key.tool" "$checked_rows"
  if [ -n "$second_fn" ]; then
    cp "$work/second.samples" "$work/samples-$key.second"
    local saved_module=$last_module saved_tool=$last_tool
    report "$name" "$second_label" "$second_target" "$work/samples-$key.module" \
      "$work/samples-$key.second" "$checked_rows"
    last_second=$last_tool
    last_module=$saved_module
    last_tool=$saved_tool
  fi
  ((!check_failed)) || return 1
}

# report NAME LABEL TARGET MODULE_SAMPLES TOOL_SAMPLES ROWS
report() {
  local name=$1 label=$2 target=$3 rows=$6 m t mr tr n ratio verdict line
  m=$(median "$4" 1)
  t=$(median "$5" 1)
  mr=$(maximum "$4" 2)
  tr=$(maximum "$5" 2)
  n=$(wc -l <"$4")
  ratio=$(awk -v a="$m" -v b="$t" 'BEGIN { printf "%.2f", a / b }')
  if [ "$target" = - ]; then
    verdict="no target of its own"
  else
    verdict=$(awk -v r="$ratio" -v g="$target" 'BEGIN { print (r <= g) ? "met" : "NOT met" }')
  fi
  local mlo mhi tlo thi
  mlo=$(sort -g -k1,1 "$4" | head -1 | awk '{ print $1 }')
  mhi=$(maximum "$4" 1)
  tlo=$(sort -g -k1,1 "$5" | head -1 | awk '{ print $1 }')
  thi=$(maximum "$5" 1)
  local goal="target <= $target: $verdict"
  [ "$target" != - ] || goal=$verdict
  line=$(printf '%-18s %9s rows  module %8.3f s (%.3f-%.3f)  %-9s %7.3f s (%.3f-%.3f)  ratio %6s (%s)  %d rounds  peak RSS module %6.1f MiB, %s %5.1f MiB' \
    "$name" "$rows" "$m" "$mlo" "$mhi" "$label" "$t" "$tlo" "$thi" "$ratio" "$goal" "$n" \
    "$(awk -v k="$mr" 'BEGIN { print k / 1024 }')" "$label" "$(awk -v k="$tr" 'BEGIN { print k / 1024 }')")
  ((!check_failed)) || line="$line  CHECK FAILED"
  say "$line"
  results+=("$line")
  # The figures later summaries need.
  last_module=$m
  last_tool=$t
  last_module_rss=$mr
}

# same_rows A B: both files hold the same lines, in the same order or else as a set.
same_rows() {
  checked_rows=$(wc -l <"$2")
  if cmp -s "$1" "$2"; then
    say "  check: same rows in the same order ($(wc -l <"$1") rows)"
    return 0
  fi
  if cmp -s <(LC_ALL=C sort "$1") <(LC_ALL=C sort "$2"); then
    say "  check: same rows, in another order ($(wc -l <"$1") rows)"
    return 0
  fi
  say "  check FAILED: the two sides differ ($(wc -l <"$1") and $(wc -l <"$2") rows); first differences:"
  diff <(LC_ALL=C sort "$1") <(LC_ALL=C sort "$2") | head -10 | sed 's/^/    /'
  return 1
}

# ---------------------------------------------------------------------------------------------
# SQL of the tools' side. Each is the module's statement with the values it binds written in,
# behind the same company scope the application server puts in front of the movements, and with
# NM_NCMOV.COD_EMPR read as the company, as the server reads it: both sides run the same plan.

preview_sql() { # TABLE COMPANY FROM TO
  cat <<SQL
WITH NM_NCMOV AS (SELECT * FROM $1 WHERE COD_EMPR = $2) SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,
TIP_CONT, VAL_TRAN, NAT_TRAN, COD_TREL, CCO_RELA,
CAM_RELA
FROM NM_NCMOV
WHERE (FEC_PROC >= '$3 00:00:00') AND
(FEC_PROC <= '$4 23:59:59')
SQL
}

# The lines of the journal lines file for report type 0 ("Nómina") with a prototype: the
# summarized statement in its order, the account key of each line (the lowest, as the per-line
# lookup orders them), the process name, and the line's text. NUMBER writes a sum as the file
# does: its general format with 15 significant digits, rounded half away from zero to at most six
# places on that decimal text (an exponent form, below 5E-7, is 0). ORDER is the grouping columns
# in SQLite's order (byte-order text, nulls first), and LAST the final date's last stored instant.
journal_sql() { # ENGINE(sqlite|postgresql) COMPANY FROM TO PROTOTYPE
  local table number order last c
  local columns="COD_CONT FEC_PROC COD_IPRO COD_CUEN TIP_CONT COD_TERC COD_TREL CCO_RELA NAT_TRAN"
  order=""
  if [ "$1" = sqlite ]; then
    table=main.NM_NCMOV
    last="$4 23:59:59"
    # T is the 15-digit text; past its sixth place the text is cut there and, when the next digit
    # is 5 or more, one unit of the sixth place is added away from zero.
    number="(SELECT CASE WHEN instr(T, 'e') > 0 THEN (CASE WHEN abs(S.VAL_TRAN) < 5e-7 THEN '0' ELSE T END)
      WHEN instr(T, '.') = 0 OR length(T) - instr(T, '.') <= 6 THEN T
      ELSE (SELECT CASE WHEN R IN ('0', '-0') THEN '0' ELSE R END FROM (SELECT rtrim(rtrim(printf('%.6f',
        CAST(substr(T, 1, instr(T, '.') + 6) AS REAL) + CASE WHEN substr(T, instr(T, '.') + 7, 1) >= '5'
        THEN (CASE WHEN S.VAL_TRAN < 0 THEN -1e-6 ELSE 1e-6 END) ELSE 0 END), '0'), '.') AS R)) END
      FROM (SELECT printf('%.15g', S.VAL_TRAN) AS T))"
    for c in $columns; do order+="${order:+, }$c"; done
  else
    table=public.NM_NCMOV
    last="$4 23:59:59.999999"
    # with extra_float_digits = 0 the text is %.15g; numeric rounds it half away from zero.
    number="(SELECT CASE WHEN T ~ 'e' THEN (CASE WHEN abs(S.VAL_TRAN) < 5e-7 THEN '0' ELSE T END)
      WHEN position('.' in R) = 0 THEN R ELSE rtrim(rtrim(R, '0'), '.') END
      FROM (SELECT T, CASE WHEN T ~ 'e' THEN T ELSE round(T::numeric, 6)::text END AS R
        FROM (SELECT S.VAL_TRAN::text AS T) X) Y)"
    for c in COD_CONT FEC_PROC COD_IPRO; do order+="${order:+, }$c NULLS FIRST"; done
    for c in COD_CUEN TIP_CONT; do order+=", $c COLLATE \"C\" NULLS FIRST"; done
    order+=", COD_TERC NULLS FIRST"
    for c in COD_TREL CCO_RELA NAT_TRAN; do order+=", $c COLLATE \"C\" NULLS FIRST"; done
  fi
  cat <<SQL
WITH NM_NCMOV AS (SELECT * FROM $table WHERE COD_EMPR = $2),
S AS ( SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN,  SUM (VAL_TRAN) AS VAL_TRAN  FROM NM_NCMOV WHERE (FEC_PROC >= '$3 00:00:00') AND
(FEC_PROC <= '$last')
 AND (TIP_CONT = 'N')  AND NOT (NM_NCMOV.COD_CONC IN (SELECT NM_PROTO.COD_CONC                                FROM NM_PROTO                                   WHERE (NM_PROTO.COD_EMPR = $2) AND                                (NM_PROTO.COD_PROT = $5)))  GROUP BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN ),
L AS (SELECT S.*,
  (SELECT COD_CLAV FROM NM_NCMCO WHERE (COD_EMPR = $2) AND (COD_CONT = S.COD_CONT) AND (COD_CUEN = S.COD_CUEN) ORDER BY COD_CLAV LIMIT 1) AS CLAV,
  CASE WHEN S.VAL_TRAN IS NULL THEN '' ELSE $number END AS VAL,
  (SELECT NOM_IPRO FROM NM_NCIPR WHERE (COD_EMPR = $2) AND (COD_IPRO = S.COD_IPRO)) AS NOM_IPRO
  FROM S)
SELECT '1,' || row_number() OVER (ORDER BY $order) || ',' ||
  CASE WHEN CLAV = '99' THEN '' ELSE COALESCE(COD_CUEN, '') END || ',' || COALESCE(COD_CUEN, '') || ',' ||
  CASE WHEN NAT_TRAN = 'C' THEN VAL || ',0,' ELSE '0,' || VAL || ',' END ||
  CASE WHEN CLAV = '99' THEN COALESCE(COD_TREL, '') ELSE '' END || ',' ||
  COALESCE(CCO_RELA, '') || ',' || COALESCE(COD_TREL, '') || ',' ||
  CASE WHEN TIP_CONT = 'O' THEN 'INTERFAZ NOMINA' ELSE 'INTERFAZ ' || COALESCE(NOM_IPRO, '') END
FROM L
ORDER BY $order
SQL
}

# The journal's second floor: the same data lines in one statement as the engine plans it best.
# The concept set is an uncorrelated IN (read once), the account key (the lowest of the code and
# account) and the process name are LEFT JOINs instead of a lookup per line, the lines come in the
# grouping's own order, numbered as they come, and the sums are written by printf('%.15g') without
# the six-place rounding of the file: what is left of the module's work beyond the engine's is
# then its own. Its lines are the module's but for amounts that the rounding changes, so its check
# compares their count and every column but the line number and the amounts.
journal_best_sql() { # COMPANY FROM TO PROTOTYPE
  cat <<SQL
WITH S AS (SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN, TIP_CONT, COD_TERC, COD_TREL, CCO_RELA,
    NAT_TRAN, SUM(VAL_TRAN) AS VAL_TRAN
  FROM main.NM_NCMOV
  WHERE COD_EMPR = $1 AND FEC_PROC >= '$2 00:00:00' AND FEC_PROC <= '$3 23:59:59' AND TIP_CONT = 'N'
    AND COD_CONC NOT IN (SELECT COD_CONC FROM NM_PROTO WHERE COD_EMPR = $1 AND COD_PROT = $4)
  GROUP BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN, TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN),
K AS (SELECT COD_CONT, COD_CUEN, MIN(COD_CLAV) AS CLAV FROM NM_NCMCO WHERE COD_EMPR = $1
  GROUP BY COD_CONT, COD_CUEN)
SELECT '1,' || row_number() OVER () || ',' ||
  CASE WHEN K.CLAV = '99' THEN '' ELSE COALESCE(S.COD_CUEN, '') END || ',' || COALESCE(S.COD_CUEN, '') || ',' ||
  CASE WHEN S.NAT_TRAN = 'C' THEN printf('%.15g', S.VAL_TRAN) || ',0,' ELSE '0,' || printf('%.15g', S.VAL_TRAN) || ',' END ||
  CASE WHEN K.CLAV = '99' THEN COALESCE(S.COD_TREL, '') ELSE '' END || ',' ||
  COALESCE(S.CCO_RELA, '') || ',' || COALESCE(S.COD_TREL, '') || ',' || 'INTERFAZ ' || COALESCE(P.NOM_IPRO, '')
FROM S LEFT JOIN K ON K.COD_CONT = S.COD_CONT AND K.COD_CUEN = S.COD_CUEN
  LEFT JOIN NM_NCIPR P ON P.COD_EMPR = $1 AND P.COD_IPRO = S.COD_IPRO
SQL
}

# The rows of the business partner file: the hired employees in the statement's order, the
# contract count of each, and for those with exactly one contract the city, department and
# related code lookups and the 32 columns. The employee statement's columns that the file does not
# write (e-mail, fax, verification digit, telephones) are read all the same, as the module's
# statement reads them, and put in as an empty text: without them SQLite drops them from its plan,
# reads GN_TERCE from its covering index alone and sorts narrower rows, some 25 % less work.
partners_sql() { # COMPANY FROM TO
  cat <<SQL
WITH R AS (SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, E.DIR_RESI,
E.PAI_RESI, E.DTO_RESI, E.MPI_RESI, E.EEE_MAIL, E.TEL_FAXI,
T.DIG_VERI, E.TEL_RESI, E.TEL_TRAB
FROM BI_EMPLE E, NM_CONTR C, GN_TERCE T
WHERE (E.COD_EMPR = C.COD_EMPR) AND
(E.COD_EMPL = C.COD_EMPL) AND
(E.COD_EMPR = T.COD_EMPR) AND
(E.COD_EMPL = T.COD_TERC) AND
(C.COD_EMPR = $1) AND
(C.FEC_INGR >= '$2 00:00:00') AND
(C.FEC_INGR <= '$3 23:59:59')),
W AS (SELECT R.*, printf('%.15g', COD_EMPL) AS EMPL, COALESCE(APE_EMPL, '') AS APE,
  COALESCE(NOM_EMPL, '') AS NOM, COALESCE(DIR_RESI, '') AS DIR,
  instr(COALESCE(APE_EMPL, ''), ' ') AS BLANCO
  FROM R
  WHERE (SELECT COUNT (*) FROM NM_CONTR WHERE (COD_EMPR = $1) AND (COD_EMPL = R.COD_EMPL)) = 1)
SELECT row_number() OVER (ORDER BY COD_EMPL, NOM_EMPL, APE_EMPL) || ',EMP' || EMPL || ',' ||
  APE || ' ' || NOM || ',cSupplier,' || DIR || ',tNO,' || EMPL || ',' ||
  COALESCE((SELECT D.NOM_MPIO FROM GN_DIVIP D, GN_PAISE P WHERE (D.COD_PAIS = P.COD_PAIS) AND
    (D.COD_PAIS = COALESCE(W.PAI_RESI, 0)) AND (D.COD_DPTO = COALESCE(W.DTO_RESI, 0)) AND
    (D.COD_MPIO = COALESCE(W.MPI_RESI, 0)) AND (D.COD_LOCA = 0) LIMIT 1), '') || ',CO,' ||
  COALESCE((SELECT D.NOM_MPIO FROM GN_DIVIP D, GN_PAISE P WHERE (D.COD_PAIS = P.COD_PAIS) AND
    (D.COD_PAIS = COALESCE(W.PAI_RESI, 0)) AND (D.COD_DPTO = COALESCE(W.DTO_RESI, 0)) AND
    (D.COD_MPIO = 0) AND (D.COD_LOCA = 0) LIMIT 1), '') ||
  ',,##,22050505,tNO,tNO,tNO,' || EMPL || ',tNO,' || DIR || ',,,,tNO,01,13,' ||
  COALESCE((SELECT DTO_RELA FROM GN_RELDP WHERE (COD_PAIS = COALESCE(W.PAI_RESI, 0)) AND
    (COD_DPTO = COALESCE(W.DTO_RESI, 0)) AND (COD_MPIO = COALESCE(W.MPI_RESI, 0)) LIMIT 1), '') || ',' ||
  NOM || ',' ||
  CASE WHEN BLANCO = 0 THEN APE || ',' ELSE substr(APE, 1, BLANCO - 1) || ',' || substr(APE, BLANCO + 1) END ||
  ',01,01,' || DIR ||
  substr(COALESCE(EEE_MAIL, '') || COALESCE(TEL_FAXI, '') || COALESCE(DIG_VERI, '') ||
    COALESCE(TEL_RESI, '') || COALESCE(TEL_TRAB, ''), 1, 0)
FROM W
ORDER BY COD_EMPL, NOM_EMPL, APE_EMPL
SQL
}

# A written interface file (Windows-1252, CR LF) as UTF-8 lines without CR, with the double
# quotes that the writer may put around a value that holds a comma or a quote taken off again,
# so that its lines read as the tool's unquoted ones. Counts such lines in quoted_lines.
file_lines() {
  iconv -f WINDOWS-1252 -t UTF-8 "$1" | tr -d '\r' | awk -v counts="$work/quoted" '
    index($0, "\"") == 0 { print; next }
    {
      quoted++; out = ""; q = 0; n = length($0)
      for (i = 1; i <= n; i++) {
        c = substr($0, i, 1)
        if (q) {
          if (c != "\"") out = out c
          else if (substr($0, i + 1, 1) == "\"") { out = out "\""; i++ }
          else q = 0
        } else if (c == "\"" && (i == 1 || substr($0, i - 1, 1) == ",")) q = 1
        else out = out c
      }
      print out
    }
    END { print quoted + 0 > counts }'
  quoted_lines=$(cat "$work/quoted")
}

# module_lines FILE COLUMN_ROW: the data lines of a written file into $work/check-module.txt,
# after checking that it begins with its column row twice.
module_lines() {
  file_lines "$1" >"$work/module-all.txt"
  if [ "$(sed -n 1p "$work/module-all.txt")" != "$2" ] || [ "$(sed -n 2p "$work/module-all.txt")" != "$2" ]; then
    say "  check FAILED: $1 does not begin with its column row twice"
    return 1
  fi
  tail -n +3 "$work/module-all.txt" >"$work/check-module.txt"
  ((quoted_lines == 0)) ||
    say "  note: $quoted_lines lines of the module's file hold values in double quotes (values with a comma); compared without the quotes"
}

# check_lines MODULE_FILE TOOL_FILE: a journal lines file numbers its data lines 1, 2, 3 in file
# order in column 2; without that column its lines are the tool's lines as a set (the summary
# has no ordering, so each side numbers in its own order).
check_lines() {
  module_lines "$1" "$lines_column_row" || return 1
  if ! awk -F, '$2 != NR { bad = 1; exit } END { exit bad }' "$work/check-module.txt"; then
    say "  check FAILED: the line numbers do not run 1, 2, 3 in file order"
    return 1
  fi
  cut -d, -f1,3- "$work/check-module.txt" >"$work/check-module-nonum.txt"
  cut -d, -f1,3- "$2" >"$work/check-tool-nonum.txt"
  same_rows "$work/check-module-nonum.txt" "$work/check-tool-nonum.txt"
}

lines_column_row="RecordKey,LineNum,ContraAccount,AccountCode,Debit,Credit,ShortName,ProjectCode,U_InfoCo01,Reference1"
partners_column_row="RecordKey,CardCode,CardName,CardType,Address,AccrualCriteria,AdditionalID,City,Country,County,BlockDunning,Currency,DebitorAccount,DeductibleAtSource,DeferredTax,Equalization,FederalTaxID,Frozen,MailAddress,MailCity,MailCountry,MailZipCode,SubjectToWithholdingTax,u_bpco_rtc,u_bpco_tdc,U_bpco_cs,u_bpco_nombre,u_bpco_1apellido,u_bpco_2apellido,u_bpco_bpext,u_bpco_tp,u_bpco_Address"

# ---------------------------------------------------------------------------------------------
# Cases

case_preview() {
  say ""
  say "== preview: opening the preview statement, against sqlite3 -csv of the same SELECT to /dev/null"
  local db sql
  db=$(month_db "$month_employees") && [ -f "$db" ] || return 1
  sql=$(preview_sql main.NM_NCMOV "$company" "$month_from" "$month_to")
  preview_module() {
    timed module /dev/null "$bin/bench_preview" --db "$db" --company "$company" \
      --from "$month_from" --to "$month_to"
  }
  preview_tool() { timed tool /dev/null sqlite3 -readonly -csv "$db" "$sql"; }
  # The opened rows, and the tool's rows of the same SELECT in list mode (no quoting).
  preview_check() {
    "$bin/bench_preview" --db "$db" --company "$company" --from "$month_from" --to "$month_to" \
      --rows "$work/preview-module.rows" >/dev/null || return 1
    sqlite3 -readonly -list -separator $'\x1f' "$db" "$sql" >"$work/preview-tool.rows" || return 1
    same_rows "$work/preview-module.rows" "$work/preview-tool.rows" || return 1
    rm -f "$work"/preview-*.rows
  }
  compare preview sqlite3 1.3 preview_module preview_tool preview_check || return 1
  local mib verdict
  mib=$(awk -v k="$last_module_rss" 'BEGIN { printf "%.1f", k / 1024 }')
  verdict=$(awk -v m="$mib" 'BEGIN { print (m < 250) ? "met" : "NOT met" }')
  say "  peak RSS of the preview: $mib MiB (target < 250 MiB: $verdict)"
  results+=("preview peak RSS $mib MiB (target < 250 MiB: $verdict)")
}

# journal_compare NAME DB TARGET BEST_TARGET [FROM TO]: a "Nómina" run with the prototype on
# SQLite, over the month unless FROM and TO are given, against both floors: the module's statement
# in sqlite3 (TARGET) and the engine's best plan (BEST_TARGET, - for none).
journal_compare() {
  local name=$1 db=$2 target=$3 best_target=$4 from=${5:-$month_from} to=${6:-$month_to} sql best
  sql=$(journal_sql sqlite "$company" "$from" "$to" "$prototype")
  best=$(journal_best_sql "$company" "$from" "$to" "$prototype")
  journal_module() {
    timed module /dev/null "$export_bin" --db "$db" --company "$company" --report nomina \
      --from "$from" --to "$to" --prototype "$prototype" --out "$work/lines.csv" --quiet
  }
  journal_tool() { timed tool "$work/tool-lines.csv" sqlite3 -readonly -list "$db" "$sql"; }
  journal_check() { check_lines "$work/lines.csv" "$work/tool-lines.csv"; }
  journal_best() { timed second "$work/best-lines.csv" sqlite3 -readonly -list "$db" "$best"; }
  journal_best_check() { check_best "$work/check-module.txt" "$work/best-lines.csv"; }
  second_fn=journal_best second_label=best-plan second_target=$best_target second_check=journal_best_check
  compare "$name" sqlite3 "$target" journal_module journal_tool journal_check || { second_fn=""; return 1; }
  second_fn=""
  rm -f "$work"/*lines.csv "$work"/ENCABEZADO_* "$work"/check-*.txt "$work/module-all.txt"
}

# check_best MODULE_DATA_LINES BEST_LINES: as many lines, the same lines as a set without their
# line numbers and amounts (columns 2, 5 and 6).
check_best() {
  if [ "$(wc -l <"$1")" != "$(wc -l <"$2")" ]; then
    say "  check FAILED: the best plan wrote $(wc -l <"$2") lines, the module $(wc -l <"$1")"
    return 1
  fi
  if cmp -s <(cut -d, -f1,3,4,7- "$1" | LC_ALL=C sort) <(cut -d, -f1,3,4,7- "$2" | LC_ALL=C sort); then
    say "  check: the best plan's $(wc -l <"$2") lines are the module's but for line numbers and amounts"
    return 0
  fi
  say "  check FAILED: the best plan's lines differ from the module's"
  return 1
}

# rss_target NAME TARGET_MIB: the module's peak RSS of the last case against its bound.
rss_target() {
  local mib verdict line
  mib=$(awk -v k="$last_module_rss" 'BEGIN { printf "%.1f", k / 1024 }')
  verdict=$(awk -v m="$mib" -v t="$2" 'BEGIN { print (m <= t) ? "met" : "NOT met" }')
  line="$1 peak RSS of the module $mib MiB (target <= $2 MiB: $verdict)"
  say "  $line"
  results+=("$line")
}

case_journal() {
  say ""
  say "== journal: a \"Nómina\" run with prototype $prototype over $month_from..$month_to ($((month_employees * 25)) movements of company $company), against one sqlite3 query writing the same lines"
  local db
  db=$(month_db "$month_employees") && [ -f "$db" ] || return 1
  journal_compare "journal $((month_employees * 25))" "$db" 1.15 1.15 || return 1
  rss_target "journal $((month_employees * 25))" 100
}

case_prototype() {
  say ""
  say "== prototype: the journal case with a prototype of $wide_concepts concepts, against the same run with the demo prototype ($prototype)"
  local db
  db=$(wide_prototype_db "$month_employees") && [ -f "$db" ] || return 1
  wide_run() { # TAG PROTOTYPE FOLDER
    mkdir -p "$work/$3"
    timed "$1" /dev/null "$export_bin" --db "$db" --company "$company" --report nomina \
      --from "$month_from" --to "$month_to" --prototype "$2" --out "$work/$3/lines.csv" --quiet
  }
  wide_module() { wide_run module "$wide_prototype" wide; }
  demo_module() { wide_run tool "$prototype" demo; }
  # The added concepts occur in no movement: both runs write the same pair, byte for byte.
  wide_check() {
    checked_rows=$(($(wc -l <"$work/demo/lines.csv") - 2))
    if cmp -s "$work/wide/lines.csv" "$work/demo/lines.csv" &&
      cmp -s "$work/wide/ENCABEZADO_lines.csv" "$work/demo/ENCABEZADO_lines.csv"; then
      say "  check: the same files byte for byte ($checked_rows lines)"
      return 0
    fi
    say "  check FAILED: the files of the two prototypes differ"
    return 1
  }
  compare "prototype $wide_concepts" "demo" 1.2 wide_module demo_module wide_check || return 1
  rm -rf "$work/wide" "$work/demo"
}

case_year() {
  say ""
  say "== year: a \"Nómina\" run with prototype $prototype over 2024 (--employees $year_employees --months 12), against one sqlite3 query writing the same lines"
  local db saved=$budget month
  db=$(year_db "$year_employees") && [ -f "$db" ] || return 1
  budget=$year_budget
  journal_compare "year" "$db" 1.3 - 2024-01-01 2024-12-31 || { budget=$saved; return 1; }
  budget=$saved
  rss_target "year" 600
  local year_rss=$last_module_rss key="journal-$((month_employees * 25))"
  if [ -f "$work/samples-$key.module" ]; then
    month_rss=$(maximum "$work/samples-$key.module" 2)
  else
    # The month's peak, when the journal case did not run in this suite: one run of it.
    month=$(month_db "$month_employees") && [ -f "$month" ] || return 1
    rm -f "$work/module.samples"
    timed module /dev/null "$export_bin" --db "$month" --company "$company" --report nomina \
      --from "$month_from" --to "$month_to" --prototype "$prototype" --out "$work/lines.csv" --quiet || return 1
    month_rss=$(awk '{ print $2 }' "$work/module.samples")
    rm -f "$work"/lines.csv "$work"/ENCABEZADO_*
  fi
  last_module_rss=$year_rss
  year_rss_target year "$month_rss"
}

case_partners() {
  local h target
  for h in "${partner_hires[@]}"; do
    # The target is at the largest size, where the start-up of a whole run weighs least.
    target=-
    [ "$h" != "${partner_hires[-1]}" ] || target=1.2
    partners_compare "$h" "$target" || return 1
  done
}

# partners_compare HIRES TARGET
partners_compare() {
  local hires=$1 target=$2 db sql
  say ""
  say "== partners: a \"Registro de Terceros\" run over 2024 ($hires hires), against one sqlite3 query writing the same rows"
  db=$(hires_db "$hires") && [ -f "$db" ] || return 1
  sql=$(partners_sql "$company" 2024-01-01 2024-12-31)
  partners_module() {
    timed module /dev/null "$export_bin" --db "$db" --company "$company" \
      --report registro-terceros --from 2024-01-01 --to 2024-12-31 --out "$work/partners.csv" --quiet
  }
  partners_tool() { timed tool "$work/tool-partners.csv" sqlite3 -readonly -list "$db" "$sql"; }
  # The file's rows follow the employee statement's ordering, so they compare in order.
  partners_check() {
    module_lines "$work/partners.csv" "$partners_column_row" || return 1
    same_rows "$work/check-module.txt" "$work/tool-partners.csv"
  }
  compare "partners $hires" sqlite3 "$target" partners_module partners_tool partners_check || return 1
  rm -f "$work"/*partners.csv "$work"/check-*.txt "$work/module-all.txt"
}

case_growth() {
  say ""
  say "== growth: the journal case at $((growth_employees[0] * 25)), $((growth_employees[1] * 25)) and $((growth_employees[2] * 25)) movements"
  local e db name key bad=0 times=() rss=() ratios=()
  for e in "${growth_employees[@]}"; do
    name="journal $((e * 25))"
    key=${name// /-}
    if [ -f "$work/samples-$key.module" ]; then
      say "  $name: the journal case's runs of this run"
      check_failed=$(cat "$work/failed-$key")
      report "$name" sqlite3 1.15 "$work/samples-$key.module" "$work/samples-$key.tool" \
        "$(cat "$work/rows-$key" 2>/dev/null || echo '?')"
      local keep_module=$last_module keep_tool=$last_tool keep_rss=$last_module_rss
      [ ! -f "$work/samples-$key.second" ] ||
        report "$name" best-plan 1.15 "$work/samples-$key.module" "$work/samples-$key.second" \
          "$(cat "$work/rows-$key" 2>/dev/null || echo '?')"
      last_module=$keep_module last_tool=$keep_tool last_module_rss=$keep_rss
    else
      db=$(month_db "$e") && [ -f "$db" ] || return 1
      if ! journal_compare "$name" "$db" 1.15 -; then
        ((check_failed && time_anyway)) || return 1
      fi
    fi
    ((!check_failed)) || bad=1
    times+=("$last_module $last_tool")
    rss+=("$last_module_rss")
  done
  # The memory of the run grows with what it holds at a time, not with its movements; the ratio
  # to the engine may grow a little, since the engine's own grouping grows faster than linearly.
  local line
  line=$(awk -v a="${times[1]}" -v b="${times[2]}" -v r1="${rss[1]}" -v r2="${rss[2]}" \
    -v n1="$((growth_employees[1] * 25))" -v n2="$((growth_employees[2] * 25))" 'BEGIN {
      split(a, x, " "); split(b, y, " "); g = y[1] / x[1]; s = y[2] / x[2]
      q1 = x[1] / x[2]; q2 = y[1] / y[2]; m = r2 / r1
      printf "growth %d -> %d movements: module x%.2f, sqlite3 x%.2f; ratio %.2f -> %.2f (target <= +0.1: %s); peak RSS %.1f -> %.1f MiB, x%.2f (target <= 1.3: %s)", n1, n2, g, s, q1, q2, (q2 - q1 <= 0.1) ? "met" : "NOT met", r1 / 1024, r2 / 1024, m, (m <= 1.3) ? "met" : "NOT met" }')
  say "$line"
  results+=("$line")
  return "$bad"
}

# The summarized statement alone, as a journal run composes it for "Nómina" with a prototype,
# behind the company scope, with the values it binds written in.
summary_sql() { # COMPANY FROM TO PROTOTYPE
  cat <<SQL
WITH NM_NCMOV AS (SELECT * FROM main.NM_NCMOV WHERE COD_EMPR = $1) SELECT COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN,  SUM (VAL_TRAN) AS VAL_TRAN  FROM NM_NCMOV WHERE (FEC_PROC >= '$2 00:00:00') AND
(FEC_PROC <= '$3 23:59:59')
 AND (TIP_CONT = 'N')  AND NOT (NM_NCMOV.COD_CONC IN (SELECT NM_PROTO.COD_CONC                                FROM NM_PROTO                                   WHERE (NM_PROTO.COD_EMPR = $1) AND                                (NM_PROTO.COD_PROT = $4)))  GROUP BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN  ORDER BY COD_CONT, FEC_PROC, COD_IPRO, COD_CUEN,  TIP_CONT, COD_TERC, COD_TREL, CCO_RELA, NAT_TRAN
SQL
}

# The wait before the save dialog: bench_save_wait drives the module's window as the batch host
# does, clicks accept and cancels the save dialog, and prints the seconds from the click to the
# dialog, in which the run composes, reads and spools its summary; against sqlite3 running the
# summarized statement alone, to /dev/null (its whole run, start-up included).
case_save_wait() {
  say ""
  say "== save-wait: from accept to the save dialog over $((wait_employees * 25)) movements of one month, against sqlite3 running the summarized statement alone"
  local db sql
  db=$(month_db "$wait_employees") && [ -f "$db" ] || return 1
  sql=$(summary_sql "$company" "$month_from" "$month_to" "$prototype")
  wait_module() {
    local line cmd=("$bin/bench_save_wait" --db "$db" --company "$company" --report nomina
      --from "$month_from" --to "$month_to" --prototype "$prototype" --out "$work/wait.csv" --quiet)
    [ "$cpu" = any ] || cmd=(taskset -c "$cpu" "${cmd[@]}")
    line=$("$bin/bench_run" --stdout "$work/wait.out" --stderr "$work/wait.err" -- "${cmd[@]}")
    if [ "${line##* }" != 0 ] || ! grep -q '^accept_to_save_dialog ' "$work/wait.out"; then
      say "  module: the run failed:"
      sed 's/^/    /' "$work/wait.err" | head -20
      return 1
    fi
    awk -v rss="$(awk '{ print $4 }' <<<"$line")" '{ print $2, rss }' "$work/wait.out" >>"$work/module.samples"
  }
  wait_tool() { timed tool /dev/null sqlite3 -readonly -list "$db" "$sql"; }
  wait_check() {
    local module_rows tool_rows
    module_rows=$(awk '{ print $4 }' "$work/wait.out")
    tool_rows=$(sqlite3 -readonly -list "$db" "$sql" | wc -l)
    checked_rows=$tool_rows
    if [ "$module_rows" = "$tool_rows" ]; then
      say "  check: the module's summary has the statement's $tool_rows rows"
      return 0
    fi
    say "  check FAILED: the module's summary has $module_rows rows, the statement $tool_rows"
    return 1
  }
  compare save-wait sqlite3 1.1 wait_module wait_tool wait_check || return 1
  rm -f "$work"/wait.*
}

# pg_ready: a throw-away PostgreSQL server for the suite's PostgreSQL cases, started once; false
# (with the reason said) when PostgreSQL is not installed.
pg_ready() {
  local pg_bin=/usr/lib/postgresql/15/bin
  [ -x "$pg_bin/initdb" ] || { say "  skipped: PostgreSQL 15 is not installed (bash scripts/setup.sh)"; return 1; }
  command -v psql >/dev/null || { say "  skipped: psql is missing (bash scripts/setup.sh)"; return 1; }
  [ -z "$pgdir" ] || return 0
  pgdir=$(mktemp -d /tmp/nmirbto-bench-pg.XXXXXX)
  bash "$root/scripts/pg.sh" start "$pgdir" || return 1
  # shellcheck disable=SC1091
  source "$pgdir/env.sh"
  pg_port=$VELTRA_TEST_PG_PORT pg_user=$VELTRA_TEST_PG_USER
  # The password reaches both sides through their environment variables, never a command line.
  export PGPASSWORD=$VELTRA_TEST_PG_PASSWORD VELTRA_PG_PASSWORD=$VELTRA_TEST_PG_PASSWORD
}

# pg_database NAME EMPLOYEES MONTHS: a database of the server loaded with that demo payroll, once.
pg_database() {
  local dbname=$1
  [ -f "$pgdir/loaded-$dbname" ] && return 0
  psql -h 127.0.0.1 -p "$pg_port" -U "$pg_user" -d postgres -qAtX -v ON_ERROR_STOP=1 \
    -c "CREATE DATABASE $dbname" >/dev/null || return 1
  say "  loading --employees $2 --months $3 into PostgreSQL ($dbname)"
  "$bin/nmirbto-demo-db" --postgresql --pg-host 127.0.0.1 --pg-port "$pg_port" --pg-db "$dbname" \
    --pg-user "$pg_user" --employees "$2" --months "$3" --quiet || return 1
  touch "$pgdir/loaded-$dbname"
}

# pg_compare NAME DBNAME FROM TO: the journal run on PostgreSQL against psql with COPY.
pg_compare() {
  local name=$1 dbname=$2 from=$3 to=$4 sql
  sql="COPY ($(journal_sql postgresql "$company" "$from" "$to" "$prototype")) TO STDOUT"
  pg_module() {
    timed module /dev/null "$export_bin" --pg-host 127.0.0.1 --pg-port "$pg_port" --pg-db "$dbname" \
      --pg-user "$pg_user" --company "$company" --report nomina --from "$from" --to "$to" \
      --prototype "$prototype" --out "$work/lines.csv" --quiet
  }
  pg_tool() {
    timed tool "$work/tool-lines.csv" psql -h 127.0.0.1 -p "$pg_port" -U "$pg_user" -d "$dbname" -qAtX \
      -v ON_ERROR_STOP=1 -c "SET extra_float_digits = 0" -c "$sql"
  }
  pg_check() { check_lines "$work/lines.csv" "$work/tool-lines.csv"; }
  compare "$name" psql 1.5 pg_module pg_tool pg_check || return 1
  rm -f "$work"/*lines.csv "$work"/ENCABEZADO_* "$work"/check-*.txt "$work/module-all.txt"
}

case_postgresql() {
  say ""
  say "== postgresql: the journal case ($((month_employees * 25)) movements) on a PostgreSQL server on loopback, against psql with COPY (...) TO STDOUT"
  pg_ready || return 0
  pg_database nmirbto_bench "$month_employees" 1 || return 1
  pg_compare postgresql nmirbto_bench "$month_from" "$month_to" || return 1
  rss_target postgresql 100
  month_pg_rss=$last_module_rss
}

# year_rss_target NAME MONTH_RSS_KIB: the year's peak against the month's, at most 1.3 times.
year_rss_target() {
  local line
  line=$(awk -v y="$last_module_rss" -v m="$2" -v n="$1" 'BEGIN {
    printf "%s peak RSS of the module %.1f MiB, x%.2f of the month'"'"'s %.1f MiB (target <= 1.3: %s)",
      n, y / 1024, y / m, m / 1024, (y / m <= 1.3) ? "met" : "NOT met" }')
  say "  $line"
  results+=("$line")
}

case_year_postgresql() {
  say ""
  say "== year-postgresql: the year's \"Nómina\" run (--employees $year_employees --months 12) on PostgreSQL, against psql with COPY (...) TO STDOUT"
  pg_ready || return 0
  pg_database nmirbto_year "$year_employees" 12 || return 1
  local saved=$budget
  budget=$year_budget
  pg_compare year-postgresql nmirbto_year 2024-01-01 2024-12-31 || { budget=$saved; return 1; }
  budget=$saved
  local year_rss=$last_module_rss
  if [ -z "${month_pg_rss:-}" ]; then
    # The month's peak, when its case did not run in this suite: one run of it.
    pg_database nmirbto_bench "$month_employees" 1 || return 1
    rm -f "$work/module.samples"
    timed module /dev/null "$export_bin" --pg-host 127.0.0.1 --pg-port "$pg_port" --pg-db nmirbto_bench \
      --pg-user "$pg_user" --company "$company" --report nomina --from "$month_from" --to "$month_to" \
      --prototype "$prototype" --out "$work/lines.csv" --quiet || return 1
    month_pg_rss=$(awk '{ print $2 }' "$work/module.samples")
  fi
  last_module_rss=$year_rss
  year_rss_target year-postgresql "$month_pg_rss"
}

# ---------------------------------------------------------------------------------------------

say "CNmIRbto benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo), $(sqlite3 --version | cut -d' ' -f1-2 | sed 's/^/sqlite3 /')"
say "rounds per case: up to $repeat within $budget s (the year: $year_budget s), alternating which side runs first; medians of whole runs (lowest-highest in brackets); data in $dbdir"
say "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "$cpu" = any ]; then say "both sides placed by the scheduler"; else say "both sides on CPU $cpu"; fi
failed=0
for c in $only; do
  case $c in
  preview) case_preview || failed=1 ;;
  journal | partners | growth | postgresql | prototype | year | year-postgresql | save-wait)
    if ((!have_export)); then
      say ""
      say "== $c: skipped: the batch host $export_bin is missing (not on this branch yet, or not built)"
      continue
    fi
    "case_${c//-/_}" || failed=1
    ;;
  *) say "run.sh: unknown case $c" >&2; failed=1 ;;
  esac
done

say ""
say "== summary (load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
for r in "${results[@]}"; do say "$r"; done
exit "$failed"
