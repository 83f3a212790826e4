#!/usr/bin/python3
"""nmirbto-export --json as a monitoring script reads it: for each exit status a run can end with,
standard output holds one document that the schema in docs accepts and nothing else, and what it
says is what the disk, the history and the run say (the files' sizes, SHA-256 and lines, the
totals and their balance, the findings and their counts, the duplicate). --totals=csv leaves the
CSV alone on standard output.
Usage: test_json.py BUILD_DIR"""
import csv
import hashlib
import io
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
from decimal import Decimal

from jsonschema import Draft202012Validator

BUILD = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
with open(os.path.join(ROOT, "docs", "nmirbto-export.schema.json"), encoding="utf-8") as f:
    SCHEMA = Draft202012Validator(json.load(f))
failures = []


def fail(case, what):
    failures.append(f"{case}: {what}")


def run(work, args, env_extra=None):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("VELTRA_", "PG", "XDG_", "QT_")) and k not in ("DISPLAY",)}
    env.update(HOME=os.path.join(work, "home"), XDG_RUNTIME_DIR=os.path.join(work, "run"),
               LC_ALL="C.UTF-8")
    env.update(env_extra or {})
    p = subprocess.run([os.path.join(BUILD, "bin", "nmirbto-export")] + args, cwd=work, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    return p.returncode, p.stdout.decode("utf-8"), p.stderr.decode("utf-8")


def document(case, status, out, err):
    try:
        doc = json.loads(out)  # one document, nothing before or after it
    except json.JSONDecodeError as e:
        fail(case, f"la salida estándar no es un documento JSON solo ({e}): {out[:300]!r}")
        return None
    for e in SCHEMA.iter_errors(doc):
        fail(case, f"el esquema rechaza {'/'.join(map(str, e.absolute_path))}: {e.message[:200]}")
    if doc.get("status") != status:
        fail(case, f"el documento dice {doc.get('status')}, el programa terminó con {status}")
    return doc


def files_as_on_disk(case, doc):
    for f in doc["files"]:
        data = open(f["path"], "rb").read()
        rows = data.count(b"\r\n")
        facts = {"size": len(data), "sha256": hashlib.sha256(data).hexdigest(), "lines": rows - 2}
        for key, value in facts.items():
            if f[key] != value:
                fail(case, f"{f['path']}: {key} {f[key]}, en el disco {value}")


def lines_totals(path):
    debit = credit = Decimal(0)
    with open(path, encoding="cp1252", newline="") as f:
        rows = list(csv.reader(f))
    columns = rows[0]
    for row in rows[2:]:
        debit += Decimal(row[columns.index("Debit")] or "0")
        credit += Decimal(row[columns.index("Credit")] or "0")
    return debit, credit


def main():
    work = tempfile.mkdtemp(prefix="nmirbto-json.")
    os.makedirs(os.path.join(work, "home"))
    os.makedirs(os.path.join(work, "run"), mode=0o700)
    db = os.path.join(work, "nomina.sqlite")
    subprocess.run([os.path.join(BUILD, "bin", "nmirbto-demo-db"), "--sqlite", db, "--employees",
                    "60", "--months", "12", "--seed", "7", "--quiet"], check=True)
    # An account code one character past SAP's 15 on one movement of December.
    spoiled = os.path.join(work, "largo.sqlite")
    with open(db, "rb") as a, open(spoiled, "wb") as b:
        b.write(a.read())
    con = sqlite3.connect(spoiled)
    con.execute("UPDATE NM_NCMOV SET COD_CUEN = '1234567890123456' WHERE NUM_MOVI = (SELECT "
                "MIN(NUM_MOVI) FROM NM_NCMOV WHERE COD_EMPR = 1 AND FEC_PROC >= '2024-12-01')")
    con.commit()
    con.close()

    december = ["--company", "1", "--from", "2024-12-01", "--to", "2024-12-31", "--quiet"]
    nomina = ["--report", "nomina", "--prototype", "1"] + december
    cases = [
        # name, arguments, status, check of the document
        ("terminado", ["--db", db] + nomina + ["--out", "nomina.csv", "--json"], 0, "balanced"),
        ("descuadre", ["--db", db] + nomina + ["--filter", "NAT_TRAN = D", "--out", "debitos.csv",
                                                "--json"], 3, "unbalanced"),
        ("rechazo", ["--db", spoiled] + nomina + ["--out", "largo.csv", "--json"], 4, "rejected"),
        ("terceros", ["--db", db, "--report", "registro-terceros"] + december + [
            "--out", "terceros.csv", "--json"], 0, "partners"),
        ("duplicado", ["--db", db] + nomina + ["--out", "otra.csv", "--no-duplicate", "--json"], 5,
         "duplicate"),
        ("uso", ["--db", db, "--report", "nada", "--json"], 2, "usage"),
        ("sin base", ["--report", "parafiscales", "--out", "p.csv", "--json"], 2, "usage"),
        ("error del módulo", ["--db", db, "--company", "1", "--report", "parafiscales", "--from",
                              "2024-12-31", "--to", "2024-12-01", "--out", "p.csv", "--json"], 1,
         "module"),
    ]
    written = 0
    for name, args, want, kind in cases:
        status, out, err = run(work, args)
        if status != want:
            fail(name, f"terminó con {status}, no {want}: {err[-500:]}")
            continue
        doc = document(name, status, out, err)
        if doc is None:
            continue
        if doc["database"] and doc["database"]["engine"] == "sqlite":
            if doc["database"]["file"] not in (db, spoiled):
                fail(name, f"otra base: {doc['database']}")
        v, t = doc["verification"], doc["totals"]
        if kind in ("balanced", "unbalanced", "rejected"):
            written += 1
            files_as_on_disk(name, doc)
            lines = doc["files"][-1]["path"]
            debit, credit = lines_totals(lines)
            if (Decimal(t["debit"]), Decimal(t["credit"])) != (debit, credit):
                fail(name, f"totales {t['debit']}/{t['credit']}, el archivo {debit}/{credit}")
            if t["balanced"] != (debit == credit) or t["balanced"] != (kind != "unbalanced"):
                fail(name, f"balanced {t['balanced']} con {debit} y {credit}")
            counts = {"error": 0, "unbalanced": 0, "warning": 0}
            for finding in v["findings"]:
                counts[finding["severity"]] += 1
            if v["counts"] != counts:
                fail(name, f"cuentas {v['counts']}, hallazgos {counts}")
            if v["rejected"] != (kind == "rejected"):
                fail(name, f"rejected {v['rejected']}")
            if kind == "rejected" and not any(
                    f["column"] == "AccountCode" and f["severity"] == "error" and f["row"] > 2
                    and f["file"] == "largo.csv" for f in v["findings"]):
                fail(name, f"sin el AccountCode largo: {v['findings']}")
            if kind == "unbalanced" and doc["filters"] != ["NAT_TRAN = D"]:
                fail(name, f"filtros {doc['filters']}")
            for line in doc["result"]:
                if line not in err:
                    fail(name, f"la línea del panel {line!r} no está en la salida de errores")
        elif kind == "partners":
            written += 1
            files_as_on_disk(name, doc)
            if t is not None or len(doc["files"]) != 1 or v["rows"] != doc["files"][0]["lines"]:
                fail(name, f"totales {t}, archivos {doc['files']}, filas {v['rows']}")
        elif kind == "duplicate":
            if not (doc["duplicate"] and doc["duplicate"]["stopped"]):
                fail(name, f"sin el duplicado: {doc['duplicate']}")
            if doc["files"] or os.path.exists(os.path.join(work, "otra.csv")):
                fail(name, "escribió archivos")
            if doc["duplicate"] and doc["duplicate"]["message"] not in err:
                fail(name, "el aviso no está en la salida de errores")
        elif kind == "usage":
            if not doc["errors"] or doc["files"]:
                fail(name, f"errores {doc['errors']}, archivos {doc['files']}")
        elif kind == "module":
            if not doc["errors"] or doc["verification"] is not None:
                fail(name, f"errores {doc['errors']}, verificación {doc['verification']}")
        if doc["prototype"] not in (None, "1"):
            fail(name, f"prototipo {doc['prototype']}")

    # The history as a document: the runs that wrote files, with their files as the disk has them.
    status, out, err = run(work, ["--history", "--json"])
    doc = document("historial", status, out, err)
    if doc is not None:
        if len(doc["runs"]) != written:
            fail("historial", f"{len(doc['runs'])} corridas, se escribieron {written}")
        for r in doc["runs"]:
            files_as_on_disk("historial", r)
        if doc["history"] != os.path.join(work, "home", ".local", "state", "veltra",
                                          "historial.sqlite"):
            fail("historial", f"en {doc['history']}")

    # --totals=csv: the CSV alone, rows of one width; beside --json, the rows are in the document.
    args = ["--db", db, "--report", "parafiscales"] + december + ["--out", "p.csv"]
    status, out, err = run(work, args + ["--totals=csv"])
    widths = {len(row) for row in csv.reader(io.StringIO(out))}
    if status != 0 or widths != {5}:
        fail("totales csv", f"estado {status}, anchos de fila {widths}: {out[:200]!r}")
    status, out, err = run(work, args + ["--totals=csv", "--json"])
    doc = document("totales json", status, out, err)
    if doc is not None:
        rows = doc.get("by_account", [])
        if not rows or sum(Decimal(r["debit"]) for r in rows) != Decimal(doc["totals"]["debit"]):
            fail("totales json", f"las filas por cuenta no suman el Débito: {len(rows)} filas")
        if "TOTAL" not in err:
            fail("totales json", "el CSV no quedó en la salida de errores")

    for f in failures:
        print("test_json:", f, file=sys.stderr)
    print(f"test_json: {len(cases) + 3} casos, {len(failures)} fallas")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
