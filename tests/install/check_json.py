#!/usr/bin/python3
"""Checks that a file holds exactly one JSON document that the schema of nmirbto-export --json
accepts, and, given a status, that the document reports that exit status.
Usage: check_json.py SCHEMA FILE [STATUS]"""
import json
import sys

from jsonschema import Draft202012Validator


def main():
    schema_path, path = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        # json.loads refuses anything after the document, as a reader of standard output would.
        document = json.loads(text)
    except json.JSONDecodeError as e:
        print(f"no es un documento JSON solo: {e}: {text[:200]!r}")
        return 1
    errors = sorted(Draft202012Validator(schema).iter_errors(document), key=lambda e: e.path)
    for e in errors[:5]:
        where = "/".join(str(p) for p in e.absolute_path) or "(raíz)"
        print(f"{where}: {e.message[:300]}")
    if errors:
        return 1
    if len(sys.argv) > 3 and document.get("status") != int(sys.argv[3]):
        print(f"el documento dice estado {document.get('status')}, el programa terminó con {sys.argv[3]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
