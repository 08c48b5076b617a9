#!/usr/bin/env python3
"""trevanic report through real parsers: CSV (RFC 4180), JSON and the HTML
page read as XML; the exit status and the one line for a bad file."""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.dom.minidom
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
    check("Sections 4 and 5: no answers yet." in text, "text: the pair without answers says so")
    check("6A" not in text and "6B" not in text and d not in text, "text: no pair codes, no folder path")
    check(text.splitlines()[1] == "Student: " + os.path.basename(d), "text: the student's name")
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

# The history: attempts kept by the test module (written here in its line
# format), one damaged last line; --history in each format, --attempt N.
d = folder(list(KEY_6A), ["-"] * 65)
try:
    def attempt(letter, verbal, math):
        return json.dumps({"time": "2026-12-2%d 10:00:00" % len(letter), "pair": "6A", "answers": [letter] * 80,
                           "sections": [{"section": 1, "right": 0, "wrong": 0, "omitted": 45},
                                        {"section": 2, "right": 0, "wrong": 0, "omitted": 35}],
                           "verbal": verbal, "math": math, "other_pair": "6B", "other_answers": ["-"] * 65})
    with open(os.path.join(d, "HISTORY"), "w") as f:
        f.write(attempt("P", 200, 260) + "\n" + attempt("B", 300, 330) + "\n" + attempt("C", 1, 1)[:70])
    out = report(d, "--history", "--format=csv")
    check(out.returncode == 0, "history: exit 0")
    rows = list(csv.reader(io.StringIO(out.stdout.decode(), newline="")))
    check([r[0] for r in rows[1:]] == ["1", "2", "now"], "history: two attempts and now: %r" % rows)
    check(rows[1][11:13] == ["200", "260"], "history: the scores as kept")
    doc = json.loads(report(d, "--history", "--format=json").stdout)
    check([a["attempt"] for a in doc] == ["1", "2", "now"], "history json")
    page = report(d, "--history", "--format=html").stdout
    root = ET.fromstring(page)
    check(len(root.findall(".//{http://www.w3.org/2000/svg}polyline")) == 2, "history: a line per subject")
    text = report(d, "--history").stdout.decode()
    check(all(len(l) <= 80 for l in text.splitlines()), "history text within 80 columns")
    one = json.loads(report(d, "--attempt", "2", "--format=json").stdout)
    check(all(q["answer"] == "B" for q in one["questions"] if q["pair"] == "6A"), "attempt 2: its answers")
    check(one["report"].startswith("Attempt 2 of pair 6A"), "attempt 2: named")
    out = report(d, "--attempt", "3")
    check(out.returncode != 0 and out.stderr.decode().count("\n") == 1, "attempt 3 is the damaged line: one error")
finally:
    shutil.rmtree(d)

# The class view: a row per student and subject, read only.
a, b = folder(list(KEY_6A), ["-"] * 65), folder(["-"] * 80, ["-"] * 65)
try:
    before = sorted(os.listdir(a))
    out = subprocess.run([TREVANIC, "report", "--format=csv", a, b], capture_output=True)
    check(out.returncode == 0, "class: exit 0")
    rows = list(csv.reader(io.StringIO(out.stdout.decode(), newline="")))
    check(rows[0] == ["student", "subject", "right", "wrong", "omitted", "scaled", "missed_most"], "class header")
    check([(r[0], r[1]) for r in rows[1:]] == [(os.path.basename(a), "Verbal"), (os.path.basename(a), "Math"),
                                              (os.path.basename(b), "Verbal"), (os.path.basename(b), "Math")],
          "class: a row per student and subject")
    check(rows[1][2:6] == ["45", "0", "40", "510"] and rows[3][5] == "", "class: latest scores, none unanswered")
    check(sorted(os.listdir(a)) == before, "class: only reads")
    out = subprocess.run([TREVANIC, "report", a], capture_output=True)
    check(out.returncode == 2, "class view without --format=csv refused")
finally:
    shutil.rmtree(a)
    shutil.rmtree(b)

# Untrusted bytes in every format: hostile answer records, a hostile line of
# a question file, hostile strings in HISTORY and hostile folder names, read
# back by the real readers. No control byte reaches an output raw (only the
# line ends: LF, and CR LF in CSV), every output is UTF-8 without C1
# controls or the characters XML forbids, and it parses; a CSV text cell
# never starts as a formula.
TITLE = b"\x1b]0;owned\x07\x1b[2J"
SHOWN_TITLE = "\u2190]0;owned\u2022\u2190[2J"  # the glyphs of ESC and BEL
RECORDS = [TITLE, b"=2+5+cmd|' /C calc'!A0", b"@SUM(1+1)*cmd|' /C calc'!A0", b"-1+1", b"+1+1",
           b"\x82\xdb\x00\xff\x7f\x9b[31m", b"\xc2\x9b31m\xef\xbf\xbe\xed\xa0\x80", b"\t=tab\x0c\x0b\x08"]
QUESTION_LINE = b"\x1b]0;title\x07\x1b[2J right \x9b\x82 \tand=cmd"
SHOWN_QUESTION_LINE = "\u2190]0;title\u2022\u2190[2J right \u00a2\u00e9 \u25cband=cmd"
NAMES = [  # folder name, its first CSV cell
    (b"=2+5+" + TITLE + b"\x9b\xff", "'=2+5+" + SHOWN_TITLE + "\u00a2 "),
    (b"@SUM(1)\xc2\x9b31m\xef\xbf\xbf", "'@SUM(1)\u252c\u00a231m\u2229\u2510\u2510"),
    (b"-x\t\r\nnext", "'-x\u25cb\u266a\u25d9next"),
]
HOSTILE_TIME = "=1+2\u001b]0;t\u0007\u001b[2J\u009b31m\ufffe"
SHOWN_TIME = "=1+2\u2190]0;t\u2022\u2190[2J\u252c\u00a231m\u2229\u2510\u255b"
FORMULA = "=+-@\t\r"


def history_line(time, answers, other_pair):
    return json.dumps({"time": time, "pair": "6A", "answers": answers,
                       "sections": [{"section": 1, "right": 0, "wrong": 0, "omitted": 45},
                                    {"section": 2, "right": 0, "wrong": 0, "omitted": 35}],
                       "verbal": 200, "math": 260, "other_pair": other_pair, "other_answers": ["-"] * 65})


def hostile_folder(base, name):
    d = os.path.join(base, name)
    os.mkdir(d)
    for entry in os.listdir(DATA):
        shutil.copy(os.path.join(DATA, entry), os.path.join(d, os.fsencode(entry)))
    records = RECORDS + [c.encode() for c in KEY_6A[len(RECORDS):]]
    with open(os.path.join(d, b"T6A"), "wb") as f:
        f.write(b"".join(r + b"\r\n" for r in records))
    with open(os.path.join(d, b"T6B"), "wb") as f:
        f.write(b"-\r\n" * 65)
    # Question 1's key is A: its explanation is line 8 of the first question.
    with open(os.path.join(d, b"SAT6A0"), "rb") as f:
        lines = f.read().split(b"\n")
    lines[7] = QUESTION_LINE
    with open(os.path.join(d, b"SAT6A0"), "wb") as f:
        f.write(b"\n".join(lines))
    # Attempt 1: only its time is hostile. Attempt 2: its answers and the
    # other pair's name too (a stricter reader may skip that line).
    with open(os.path.join(d, b"HISTORY"), "w") as f:
        f.write(history_line(HOSTILE_TIME, ["P"] * 80, "6B") + "\n")
        f.write(history_line("2026-12-24 10:00:00", ["\u001b[2J\u0085"] + ["B"] * 79, "\u001b[31m") + "\n")
    return d


def is_number(cell):
    return re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)", cell) is not None


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_of(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings_of(v)


def clean(what, data, kind):
    """Checks one output (bytes); returns its text, parsed by the reader of its kind."""
    raw = data.replace(b"\r\n", b"\n") if kind == "csv" else data
    bad = [b for b in raw if (b < 0x20 and b != 0x0A) or b == 0x7F]
    check(not bad, "%s: control bytes %r" % (what, bytes(bad[:8])))
    try:
        text = data.decode("utf-8")  # strict: no surrogates, no overlongs
    except UnicodeDecodeError as e:
        check(False, "%s: not UTF-8: %s" % (what, e))
        return None
    odd = [c for c in text if "\x80" <= c <= "\x9f" or c in "\ufffe\uffff"]
    check(not odd, "%s: C1 or non-characters %r" % (what, odd[:4]))
    try:
        if kind == "csv":
            rows = list(csv.reader(io.StringIO(text, newline="")))
            for cell in (c for r in rows for c in r):
                check(not (len(cell) > 1 and cell[0] in FORMULA and not is_number(cell)),
                      "%s: a formula cell %r" % (what, cell))
            return rows
        if kind == "json":
            doc = json.loads(text)
            for s in strings_of(doc):
                check(all(c >= " " for c in s), "%s: a control in a string %r" % (what, s))
            return doc
        if kind == "html":
            xml.dom.minidom.parseString(data)
            root = ET.fromstring(data)
            for s in root.itertext():
                check(all(c >= " " or c == "\n" for c in s), "%s: a control in the page %r" % (what, s))
            return text
    except Exception as e:  # a reader that refuses the output
        check(False, "%s: does not parse: %r" % (what, e))
        return None
    return text


def run(args):
    out = subprocess.run([os.fsencode(TREVANIC), *args], capture_output=True)
    clean(" ".join(map(repr, args[-2:])) + ": stderr", out.stderr, "text")
    return out


base = os.fsencode(tempfile.mkdtemp(prefix="trevanic-hostile-"))
try:
    folders = [hostile_folder(base, name) for name, _ in NAMES]
    d = folders[0]
    for fmt in ("text", "html", "csv", "json"):
        out = run([b"--dir", d, b"report", b"--format=" + fmt.encode()])
        check(out.returncode == 0, "hostile %s: exit 0: %r" % (fmt, out.stderr))
        shown = clean("hostile report " + fmt, out.stdout, fmt)
        if fmt == "csv" and shown:
            cells = [r[5] for r in shown[1:] if r[0] == "6A" and r[1] == "1" and r[2] in ("1", "2", "3", "4", "5")]
            check(cells == [SHOWN_TITLE, "'=2+5+cmd|' /C calc'!A0", "'@SUM(1+1)*cmd|' /C calc'!A0", "'-1+1",
                            "'+1+1"], "hostile csv: records as text: %r" % cells)
        elif shown:
            flat = json.dumps(shown, ensure_ascii=False) if fmt == "json" else shown
            check(SHOWN_TITLE in flat, "hostile %s: the record as glyphs" % fmt)
            check(SHOWN_QUESTION_LINE in flat, "hostile %s: the question line as glyphs" % fmt)
            check(SHOWN_TITLE + "\u00a2 " in flat, "hostile %s: the folder's name as glyphs" % fmt)

        # The hostile lines of HISTORY hold values the programs never write
        # (a time not of their form): they are skipped and counted, never
        # shown, so no attempt of them is there to report.
        out = run([b"--dir", d, b"report", b"--history", b"--format=" + fmt.encode()])
        check(out.returncode == 0, "hostile history %s: exit 0: %r" % (fmt, out.stderr))
        check(b"skipped 2 lines" in out.stderr, "hostile history %s: the lines skipped: %r" % (fmt, out.stderr))
        shown = clean("hostile history " + fmt, out.stdout, fmt)
        if shown:
            flat = json.dumps(shown, ensure_ascii=False) if fmt in ("json", "csv") else shown
            check(SHOWN_TIME not in flat, "hostile history %s: no hostile line shown" % fmt)

        for n in (b"1", b"2"):
            out = run([b"--dir", d, b"report", b"--attempt", n, b"--format=" + fmt.encode()])
            check(out.returncode == 1 and out.stdout == b"",
                  "hostile attempt %s %s: no such attempt: %r" % (n.decode(), fmt, out.stderr))

    out = run([b"report", b"--format=csv", *folders])
    check(out.returncode == 0, "hostile class: exit 0: %r" % out.stderr)
    rows = clean("hostile class csv", out.stdout, "csv") or []
    check([r[0] for r in rows[1::2]] == [cell for _, cell in NAMES], "hostile class: the names as text: %r" % rows)

    # The one line of a missing file names the folder visibly.
    os.remove(os.path.join(d, b"T6A"))
    out = run([b"--dir", d, b"report"])
    err = out.stderr.decode("utf-8", "replace")
    check(out.returncode == 1 and err.count("\n") == 1 and SHOWN_TITLE in err, "hostile missing T6A: " + err)
    out = run([b"report", b"--format=csv", d, folders[1]])
    err = out.stderr.decode("utf-8", "replace")
    check(out.returncode == 1 and SHOWN_TITLE in err, "hostile class, a missing T6A: " + err)
finally:
    shutil.rmtree(base)

# HISTORY planted or damaged: never followed through a link, never waited
# on, never read whole; hostile values skipped and counted on stderr.
def history_line(pair, letter, verbal=200, math=200):
    a = pair == "6A"
    n, o = (80, 65) if a else (65, 80)
    secs = [(1, 45), (2, 35)] if a else [(4, 40), (5, 25)]
    return json.dumps({"time": "2026-12-24 09:35:12", "pair": pair, "answers": [letter] * n,
                       "sections": [{"section": s, "right": 0, "wrong": 0, "omitted": q} for s, q in secs],
                       "verbal": verbal, "math": math, "other_pair": "6B" if a else "6A",
                       "other_answers": ["-"] * o}, separators=(",", ":"))


def timed_report(d, *args):
    try:
        return subprocess.run([TREVANIC, "--dir", d, "report", *args], capture_output=True, timeout=30)
    except subprocess.TimeoutExpired:
        return None


outside = tempfile.mkdtemp(prefix="trevanic-outside-")
with open(os.path.join(outside, "bashrc"), "w") as f:
    f.write("export PATH=/usr/bin\n")
plants = (
    ("a link to a file", "is a link", lambda h: os.symlink(os.path.join(outside, "bashrc"), h)),
    ("a link to a file not there", "is a link", lambda h: os.symlink(os.path.join(outside, "none"), h)),
    ("a hard link", "is a hard link", lambda h: os.link(os.path.join(outside, "bashrc"), h)),
    ("a named pipe", "is a named pipe", os.mkfifo),
    ("a folder", "is a folder", os.mkdir),
)
try:
    for what, words, plant in plants:
        d = folder(list(KEY_6A), ["-"] * 65)
        try:
            plant(os.path.join(d, "HISTORY"))
            for args in (["--history"], ["--history", "--format=html"], ["--attempt", "1"]):
                out = timed_report(d, *args)
                name = "%s, %s" % (what, " ".join(args))
                if out is None:
                    check(False, name + ": hangs")
                    continue
                err = out.stderr.decode()
                check(out.returncode == 1, name + ": exit 1")
                check(out.stdout == b"", name + ": nothing on stdout")
                check(err.count("\n") == 1 and "HISTORY " + words in err, name + ": one line that says so: " + err)
            check(not os.path.exists(os.path.join(outside, "none")), what + ": nothing made through the link")
        finally:
            shutil.rmtree(d)
    check(open(os.path.join(outside, "bashrc")).read() == "export PATH=/usr/bin\n", "the linked file untouched")
finally:
    shutil.rmtree(outside)

d = folder(["-"] * 80, ["-"] * 65)
try:
    good = [history_line("6A", "B", 300, 400), history_line("6B", "C")]
    hostile = [history_line("6A", "B", 1e300), history_line("6A", "B", 2147483647), history_line("6A", "B", -2147483648),
               history_line("6A", "B", 600, 801), history_line("6A", "Z"), history_line("6C", "B"),
               good[0].replace('"right":0', '"right":2147483647', 1), "x" * 100000]
    with open(os.path.join(d, "HISTORY"), "w") as f:
        f.write("\n".join([good[0]] + hostile + [good[1]]) + "\n")
    page = timed_report(d, "--history", "--format=html")
    check(page is not None and page.returncode == 0, "hostile values: html exit 0")
    if page is not None:
        ET.fromstring(page.stdout)  # well-formed, or this raises
        err = page.stderr.decode()
        check(err.count("\n") == 1 and "skipped %d lines" % len(hostile) in err, "hostile values: one line: " + err)
        check(b"-2147483648" not in page.stdout, "hostile values: no wrapped score drawn")
    out = timed_report(d, "--history", "--format=csv")
    rows = list(csv.reader(io.StringIO(out.stdout.decode(), newline="")))
    check([r[0] for r in rows[1:]] == ["1", "2"] and rows[1][11:13] == ["300", "400"], "hostile values: %r" % rows)
    doc = json.loads(timed_report(d, "--history", "--format=json").stdout)
    check([a["pair"] for a in doc] == ["6A", "6B"], "hostile values: json")
    out = timed_report(d, "--attempt", "2", "--format=json")
    check(out.returncode == 0 and json.loads(out.stdout)["report"].startswith("Attempt 2 of pair 6B"),
          "hostile values: attempt 2 is the second whole one")

    # 20,000 lines (about 16 MB): read as it goes, the report's memory
    # growing by far less than the file (it grew by 12 times the file when
    # the attempts were held); the sanitizer's quarantine kept small so that
    # freed memory does not count as held.
    env = dict(os.environ, ASAN_OPTIONS="quarantine_size_mb=1:" + os.environ.get("ASAN_OPTIONS", ""))

    def peak_kb(*args):
        with tempfile.TemporaryFile() as out:
            child = subprocess.Popen([TREVANIC, "--dir", d, "report", *args], stdout=out, stderr=subprocess.DEVNULL,
                                     env=env)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            return usage.ru_maxrss, child.returncode, out.read()

    with open(os.path.join(d, "HISTORY"), "w") as f:
        f.write(good[0] + "\n")
    base, _, _ = peak_kb("--history", "--format=csv")
    with open(os.path.join(d, "HISTORY"), "w") as f:
        for i in range(10000):
            f.write(good[0] + "\n" + good[1] + "\n")
    size = os.path.getsize(os.path.join(d, "HISTORY"))
    peak, code, data = peak_kb("--history", "--format=csv")
    check(code == 0, "huge history: exit 0")
    check(data.count(b"\r\n") == 1 + 20000, "huge history: every attempt")
    check((peak - base) * 1024 < size // 2, "huge history: memory grew by %d kB for a file of %d kB"
          % (peak - base, size // 1024))
finally:
    shutil.rmtree(d)

# Both pairs answered in one sitting, neither kept yet: two rows, "now" once
# in the text, the pairs as their sections, the time they were saved.
KEY_6B = "DECBCBDCDBBCDEDDCBBCCDBBDDEACAABBBADCCDDBCCEECDECBCCADEEADCDEBACA"
d = folder(list(KEY_6A), list(KEY_6B))
try:
    os.utime(os.path.join(d, "T6A"), (1798000000, 1798000000))
    lines = report(d, "--history").stdout.decode().splitlines()
    rows = [l for l in lines if re.match(r"(now)?\s+\d{4}-", l)]
    check(len(rows) == 2 and rows[0].startswith("now ") and rows[1].startswith(" "), "history: now once: %r" % rows)
    check(all(" 6A " not in l and " 6B " not in l for l in lines), "history: no pair codes")
    check(time.strftime("%Y-%m-%d %H:%M", time.localtime(1798000000)) in rows[0], "history: when T6A was saved")
    check([r[0] for r in csv.reader(io.StringIO(report(d, "--history", "--format=csv").stdout.decode()))][1:] ==
          ["now", "now"], "history csv: both rows labelled")
finally:
    shutil.rmtree(d)

# A folder where no test was ever taken: one friendly line, exit 0.
d = tempfile.mkdtemp(prefix="trevanic-never-")
try:
    out = report(d)
    lines = out.stdout.decode().splitlines()
    check(out.returncode == 0 and lines[-1] == "No test has been taken in this folder yet." and len(lines) == 3,
          "never taken: one note: %r" % lines)
    check(json.loads(report(d, "--format=json").stdout)["note"].startswith("No test"), "never taken: json note")
finally:
    shutil.rmtree(d)

# The class report: every format through its reader, a folder without
# answers and a damaged one listed, names from NAME with hostile bytes.
base = tempfile.mkdtemp(prefix="trevanic-class-")
try:
    def student(name, t6a, t6b, name_file=None):
        d = os.path.join(base, name)
        os.mkdir(d)
        if t6a is not None:
            with open(os.path.join(d, "T6A"), "w", newline="") as f:
                f.write("".join(r + "\r\n" for r in t6a))
        if t6b is not None:
            with open(os.path.join(d, "T6B"), "w", newline="") as f:
                f.write("".join(r + "\r\n" for r in t6b))
        if name_file is not None:
            with open(os.path.join(d, "NAME"), "wb") as f:
                f.write(name_file)
        return d
    wrong_first = ["B"] + list(KEY_6A[1:])
    folders = [student("right", list(KEY_6A), ["-"] * 65, b"Ana \x1b]0;owned\x07=1\n2nd line\n"),
               student("first_wrong", wrong_first, ["-"] * 65, b"=HYPERLINK(1)\n"),
               student("empty", None, None),
               student("short", list(KEY_6A), ["-"] * 9)]
    before = {f: sorted(os.listdir(f)) for f in folders}
    outs = {}
    for fmt in ("text", "csv", "json", "html"):
        out = run([b"report", b"--class", b"--format=" + fmt.encode(), *map(os.fsencode, folders)])
        check(out.returncode == 0, "class %s: exit 0: %r" % (fmt, out.stderr))
        outs[fmt] = clean("class " + fmt, out.stdout, fmt)
    check(all(sorted(os.listdir(f)) == before[f] for f in folders), "class: only reads")
    text = outs["text"] or ""
    check(all(len(l) <= 80 for l in text.splitlines()), "class text: within 80 columns")
    check("Ana \u2190]0;owned\u2022=1" in text and "2nd line" not in text, "class text: the NAME's first line, visible")
    check("damaged: T6B is damaged (it ends too soon)" in text, "class text: the damaged folder named")
    table = outs["csv"] or [[]]
    rows = [dict(zip(table[0], r)) for r in table[1:]]
    check(len({len(r) for r in outs["csv"] or [[]]}) == 1, "class csv: every record has every field")
    questions = [r for r in rows if r["record"] == "question"]
    check(len(questions) == 145, "class csv: a record per question")
    q1 = questions[0]
    check((q1["takers"], q1["right"], q1["A"], q1["B"], q1["most_chosen_wrong"], q1["share_right"]) ==
          ("2", "1", "1", "1", "B", "0.500"), "class csv: question 1 counted: %r" % q1)
    check(all(r["takers"] == "0" and r["share_right"] == "" for r in questions[80:]), "class csv: nobody took 6B")
    students = [r for r in rows if r["record"] == "student"]
    check(students[0]["student"] == "Ana \u2190]0;owned\u2022=1" and students[2]["student"] == "'=HYPERLINK(1)",
          "class csv: names as text: %r" % [s["student"] for s in students])
    check([s["status"] for s in students[-2:]] == ["no answers", "damaged: T6B is damaged (it ends too soon)"],
          "class csv: the empty and the damaged folder")
    check(len([r for r in rows if r["record"] == "area"]) == 28, "class csv: a record per area")
    doc = outs["json"] or {}
    check([s["status"] for s in doc.get("students", [])] == ["answered", "answered", "no answers", "damaged"],
          "class json: the students")
    check(doc["questions"][0]["chose"] == {"A": 1, "B": 1, "C": 0, "D": 0, "E": 0} and
          doc["questions"][0]["most_chosen_wrong"] == "B", "class json: question 1's letters")
    check(doc["students"][1]["subjects"][0]["scaled"] is not None, "class json: scores")
    for q, r in zip(doc["questions"], questions):
        if str(q["right"]) != r["right"] or str(q["takers"]) != r["takers"]:
            check(False, "class json and csv agree: %r %r" % (q, r))
            break
    page = run([b"report", b"--class", b"--format=html", *map(os.fsencode, folders)]).stdout
    root = ET.fromstring(page)
    ns, svg = "{http://www.w3.org/1999/xhtml}", "{http://www.w3.org/2000/svg}"
    check(root.findall(".//%sscript" % ns) == [], "class html: no scripts")
    check(len(root.findall(".//%ssvg" % svg)) == 6, "class html: three charts a subject")
    bars = [r for r in root.iter(svg + "rect") if r.find(svg + "title") is not None]
    check(len(bars) == 145, "class html: a bar per question")
    check(len([b for b in bars if b.get("fill") == "#c0392b"]) == 1, "class html: the one missed question marked")
    check(b"http://" not in page.replace(b"http://www.w3.org/", b""), "class html: nothing from the network")
    check(b"@page" in page, "class html: page rules for printing")
    out = subprocess.run([TREVANIC, "report", "--class"], capture_output=True)
    check(out.returncode == 2, "class without folders refused")
finally:
    shutil.rmtree(base)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
