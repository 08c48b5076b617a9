#!/usr/bin/env python3
"""trevanic report through real parsers: CSV (RFC 4180), JSON and the HTML
page read as XML; the exit status and the one line for a bad file."""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

TREVANIC, DATA = sys.argv[1], sys.argv[2]
KEY_6A = "ADBECACABBCCEAECACCCAADCEBDAEDADDDCBCCEBBAADECBBBEDBBADCDBDCCCCCBDCCACCCBCECADAD"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def folder(t6a, t6b):
    d = tempfile.mkdtemp(prefix="trevanic-report-")
    for name in os.listdir(DATA):
        shutil.copy(os.path.join(DATA, name), d)
    with open(os.path.join(d, "T6A"), "w", newline="") as f:
        f.write("".join(r + "\r\n" for r in t6a))
    with open(os.path.join(d, "T6B"), "w", newline="") as f:
        f.write("".join(r + "\r\n" for r in t6b))
    return d


def report(d, *args):
    return subprocess.run([TREVANIC, "--dir", d, "report", *args], capture_output=True)


mixed = [("B" if c != "B" else "C") if i % 3 == 1 else c for i, c in enumerate(KEY_6A)]
mixed[4] = "P"
d = folder(mixed, ["-"] * 65)
try:
    out = report(d, "--format=csv")
    check(out.returncode == 0, "csv: exit 0")
    rows = list(csv.reader(io.StringIO(out.stdout.decode(), newline="")))
    check(rows[0] == ["pair", "section", "question", "subject", "area", "answer", "key", "outcome"], "csv: header")
    check(len(rows) == 1 + 145, "csv: one record per question")
    check(all(len(r) == 8 for r in rows), "csv: eight fields each")
    wrong = [r for r in rows[1:] if r[0] == "6A" and r[6 - 1] != r[6] and r[5] not in ("-", "P")]
    check(all(r[7] == "wrong" for r in wrong) and wrong, "csv: wrong answers marked")
    check(any(r[5] == "P" and r[7] == "omitted" for r in rows), "csv: a pass is omitted")

    out = report(d, "--format=json")
    check(out.returncode == 0, "json: exit 0")
    doc = json.loads(out.stdout)
    check(len(doc["questions"]) == 145, "json: one record per question")
    csv_records = [dict(zip(rows[0], r)) for r in rows[1:]]
    for q, c in zip(doc["questions"], csv_records):
        same = all(str(q[k]) == c[k] for k in rows[0])
        if not same:
            check(False, "json and csv agree: %r %r" % (q, c))
            break
    verbal = doc["subjects"][0]
    check(verbal["right"] + verbal["wrong"] + verbal["omitted"] == verbal["total"], "json: counts add up")
    check(doc["subjects"][1]["scaled"] is not None, "json: math has a score")

    out_file = os.path.join(d, "report.html")
    out = report(d, "--format=html", "-o", out_file)
    check(out.returncode == 0 and out.stdout == b"", "html: -o writes the file, not stdout")
    page = open(out_file, "rb").read()
    root = ET.fromstring(page)  # well-formed, or this raises
    ns = "{http://www.w3.org/1999/xhtml}"
    check(root.findall(".//%sscript" % ns) == [], "html: no scripts")
    svgs = root.findall(".//{http://www.w3.org/2000/svg}svg")
    check(len(svgs) == 2, "html: a chart per subject")
    check(b"http://" not in page.replace(b"http://www.w3.org/", b""), "html: nothing from the network")

    text = report(d).stdout.decode()
    check(all(len(l) <= 80 for l in text.splitlines()), "text: within 80 columns")
    check("Pair 6B: no answers yet." in text, "text: the pair without answers says so")
finally:
    shutil.rmtree(d)

# A missing and a damaged answer file: non-zero, one line on stderr.
for what, t6b, remove in (("missing T6A", ["-"] * 65, "T6A"), ("short T6B", ["-"] * 10, None)):
    d = folder(list(KEY_6A), t6b)
    try:
        if remove:
            os.remove(os.path.join(d, remove))
        out = report(d, "--format=json")
        err = out.stderr.decode()
        check(out.returncode != 0, what + ": non-zero exit")
        check(out.stdout == b"", what + ": nothing on stdout")
        check(err.count("\n") == 1 and err.startswith("trevanic report: "), what + ": one line: " + err)
    finally:
        shutil.rmtree(d)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
