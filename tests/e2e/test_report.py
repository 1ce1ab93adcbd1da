"""`korvela report` as a teacher runs it, on a folder of a class's score files:
the table in the terminal, the CSV read back by Python's csv module, the page
opened and printed to PDF by headless chromium, the exit statuses.

usage: test_report.py path/to/korvela

The screenshot and the PDF's first page are kept in $KORVELA_REPORT_SHOTS
(default: a report-shots folder beside the korvela binary) for looking at.
"""

import csv
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from checks import expect, run_tests
import pty_lessons

KORVELA = os.path.abspath(sys.argv[1])
SHOTS = os.environ.get("KORVELA_REPORT_SHOTS", os.path.join(os.path.dirname(KORVELA), "report-shots"))
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"

TITLES = ["LESSON ONE", "LESSON TWO", "LESSON THREE", "LESSON FOUR", "LESSON FIVE", "LESSON SIX", "LESSON SIX",
          "LESSON FIVE", "LESSON FOUR", "NUMBERS", "A WORDS", "C WORDS", "BALLOON"]


def number(n):
    return " " + str(n)


def score_file(login, section, tries, date="12-24-2026", time="09:05:07", own_titles=()):
    """The bytes the lesson writes for a student: 22 CR LF lines; the
    teacher's texts, when there are any, have slots 14 onwards."""
    name = "!" + section[-1:] + login[:5] + ".QX1"
    line_1 = name + " " * (14 - len(name) % 14) + date + "    " + time + "      " + login + section
    lines = [line_1, "OVERALL SCORES FOR " + login + ": " + number(sum(tries.values()))]
    for slot in range(1, 21):
        title = (TITLES + list(own_titles) + [""] * 7)[slot - 1]
        lines.append(title + " - " + number(slot) + ". # OF TRIES TO COMPLETE ORDER:  " + number(tries.get(slot, 0)))
    disk_name = "".join(c.upper() if "a" <= c <= "z" else c for c in name)
    return disk_name, "".join(line + "\r\n" for line in lines).encode()


NOBODY = ("!.QX1", ("!.QX1" + " " * 9 + "12-24-2026    09:05:07      \r\n\r\n" + " - \r\n" * 20).encode())


def make_class(folder):
    """A class of 24 students in three sections, a file of nobody, one whose
    CRs were lost, and two broken files.  Returns the students' tries."""
    random.seed(13)
    students = {}
    names = ["ANNA", "BEN", "CARLA", "DMITRI", "EVA", "FINN", "GRETA", "HUGO", "IDA", "JONAS", "KAI", "LENA",
             "MIRO", "NORA", "OSKAR", "PIA", "QUINN", "RUT", "SAM", "TEA", "UWE", "VERA", "WIM", "J\u00fcrgen"]
    for i, login in enumerate(names):
        section = ["OPA", "OPB", "OPC"][i % 3]
        done = random.sample(range(1, 14), random.randint(1, 10))
        tries = {slot: random.randint(1, 15) for slot in done}
        name, data = score_file(login, section, tries)
        if login == "LENA":
            data = data.replace(b"\r", b"")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        students[login] = (section, tries)
    with open(os.path.join(folder, NOBODY[0]), "wb") as f:
        f.write(NOBODY[1])
    with open(os.path.join(folder, "!ZEMPTY.QX1"), "wb") as f:
        pass
    with open(os.path.join(folder, "!zbin.qx1"), "wb") as f:
        f.write(bytes(range(256)))
    with open(os.path.join(folder, "readme.txt"), "w") as f:
        f.write("not a score file\n")
    return students


def run(*args, cwd=None):
    return subprocess.run([KORVELA, "report", *args], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60)


def test_the_table_in_the_terminal():
    with tempfile.TemporaryDirectory() as folder:
        students = make_class(folder)
        done = run(cwd=folder)  # the current folder by default
        expect(done.returncode == 1, f"ended with {done.returncode}: {done.stderr!r}")
        err = done.stderr.decode().splitlines()
        expect(len(err) == 3, f"stderr: {err}")
        expect(any(e == "korvela report: !CLENA.QX1: warning: its lines end in a line feed alone, not CR LF "
                   "(the CRs were lost in a copy)" for e in err), f"stderr: {err}")
        expect(any(e == "korvela report: !ZEMPTY.QX1: line 1: the file is empty: its save was cut short (a full disk, "
                   "a machine switched off) or it was made by hand"
                   for e in err), f"stderr: {err}")
        # Bytes that do not begin as a score file are none of the teacher's business.
        expect(any(e == "korvela report: !zbin.qx1: not a score file: a score file begins with its own name, "
                   "such as !BANNA.QX1" for e in err), f"stderr: {err}")
        out = done.stdout.decode().splitlines()
        expect(all(len(line) <= 80 for line in out), "a line wider than 80 columns")
        expect(out[0] == "CLASS REPORT: 27 files: 25 read, 2 could not be read, listed below", out[0])
        head = head_lines(out)
        expect(re.fullmatch(r"Read from %s; made \d{4}-\d\d-\d\d \d\d:\d\d" % re.escape(os.path.realpath(folder)),
                            head[1]) is not None, head[1])
        expect(head[2] == "24 students; 1 file with nobody signed in", head[2])
        first_row = out.index("") + 2
        rows = out[first_row:first_row + 25]
        shown = [(line[1:9].strip(), line[10:13]) for line in rows]
        expected = sorted(((login, section) for login, (section, _) in students.items()),
                          key=lambda s: (s[1], s[0].encode()))
        expect(shown[:24] == expected, f"rows {shown}")
        expect(shown[24][0] == "(nobody)", f"last row {rows[24]!r}")
        anna = next(line for line in rows if line.startswith(" ANNA "))
        section, tries = students["ANNA"]
        expect(anna.split()[3] == str(sum(tries.values())) and anna.split()[5] == str(len(tries)), anna)
        expect("COULD NOT BE READ:" in out, "the unread files are not listed")
        unread = [line.split(":")[0] for line in out[out.index("COULD NOT BE READ:") + 1:] if line.startswith("  !")]
        expect(unread == ["  !ZEMPTY.QX1", "  !zbin.qx1"], f"the unread files: {unread}")


def test_the_csv_reads_back_in_a_spreadsheet_s_reader():
    with tempfile.TemporaryDirectory() as folder:
        students = make_class(folder)
        out = os.path.join(folder, "class.csv")
        done = run("--csv", out, folder)
        expect(done.returncode == 1, f"ended with {done.returncode}")
        with open(out, "rb") as f:
            raw = f.read()
        expect(raw.startswith(b"\xef\xbb\xbf") and b"\r\n" in raw, "not UTF-8 with a mark and CR LF")
        with open(out, newline="", encoding="utf-8-sig") as f:
            table = list(csv.reader(f))
        header = table[0]
        expect(header[:11] == ["file", "id", "name", "section", "date", "time", "score", "score 0-100", "texts done",
                               "counted", "in more than one file"], f"header {header}")
        expect(header[11:] == [f"{slot} {title}" for slot, title in enumerate(TITLES, 1)], f"texts {header[11:]}")
        by_name = {row[2]: row for row in table[1:]}
        expect(len(table) == 26 and "" in by_name, f"{len(table)} rows")
        for login, (section, tries) in students.items():
            row = by_name[login]
            expect(row[1] == login and row[3] == section and row[4] == "2026-12-24" and row[5] == "09:05:07",
                   f"{login}: {row}")
            expect(int(row[6]) == sum(tries.values()) and int(row[8]) == len(tries), f"{login}: {row}")
            expect(0 <= int(row[7]) <= 100 and row[9] == "yes", f"{login}: {row}")
            for slot in range(1, 14):
                cell = row[10 + slot]
                expect(cell == (str(tries[slot]) if slot in tries else ""), f"{login} text {slot}: {cell!r}")


def test_the_page_opens_and_prints_on_a4():
    os.makedirs(SHOTS, exist_ok=True)
    with tempfile.TemporaryDirectory() as folder:
        make_class(folder)
        # All twenty texts in use, three digits each: the widest table.
        name, data = score_file("VERYLONGNAME", "OPF", {slot: 100 + slot for slot in range(1, 21)},
                                own_titles=[f"OWN TEXT {slot}" for slot in range(14, 21)])
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        page = os.path.join(folder, "class.html")
        expect(run("--html", page, folder).returncode == 1, "the page run")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        for outside in ("<script", "<link", "src=", "url(", "@import", "https:"):
            expect(outside not in html, f"the page holds {outside}")
        expect(html.count("<svg") == 2, "two charts")
        expect("J\u00fcrgen" in html and "Files not read" in html, "a name or the refused files missing")

        shot = os.path.join(SHOTS, "report.png")
        pdf = os.path.join(SHOTS, "report.pdf")
        for path in (shot, pdf):
            if os.path.exists(path):
                os.remove(path)
        base = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run", f"--user-data-dir={folder}/profile"]
        if os.geteuid() == 0:
            base.append("--no-sandbox")  # chromium refuses root without it
        subprocess.run(base + ["--window-size=1000,1800", f"--screenshot={shot}", "file://" + page],
                       capture_output=True, timeout=120)
        expect(os.path.getsize(shot) > 20000, "no screenshot")
        subprocess.run(base + ["--no-pdf-header-footer", f"--print-to-pdf={pdf}", "file://" + page],
                       capture_output=True, timeout=120)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
        size = next(line for line in info.splitlines() if line.startswith("Page size:"))
        expect("(A4)" in size, f"not A4: {size}")
        pages = int(next(line for line in info.splitlines() if line.startswith("Pages:")).split()[1])
        expect(1 <= pages <= 3, f"{pages} pages")
        subprocess.run(["pdftoppm", "-png", "-r", "60", "-f", "1", "-l", "1", pdf, os.path.join(SHOTS, "report-a4")],
                       check=True, timeout=60)
        # The widest table fits the page's width: its last column, text 20,
        # is printed on page 1 and not cut off at the edge.
        lines = subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-layout", pdf, "-"], capture_output=True,
                               text=True).stdout.splitlines()
        heading = next(line for line in lines if line.split()[:2] == ["Name", "Section"])
        widest = next(line for line in lines if "VERYLONG" in line)
        expect(heading.split()[-1] == "20" and widest.split()[-1] == "120", f"cut off: {heading!r} / {widest!r}")


def test_exit_statuses():
    with tempfile.TemporaryDirectory() as folder:
        name, data = score_file("ANNA", "OPB", {1: 2})
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
        expect(run(folder).returncode == 0, "a good folder")
        for args in (["--bogus"], ["--csv"], [os.path.join(folder, "missing")],
                     ["--html", os.path.join(folder, name), folder]):
            done = run(*args)
            expect(done.returncode == 2 and done.stderr.startswith(b"korvela report: "), f"{args}: {done!r}")
        with open(os.path.join(folder, name), "rb") as f:
            expect(f.read() == data, "the score file changed")


def test_a_student_who_ran_again_counts_by_her_best_run_and_the_class_list_names_the_missing():
    with tempfile.TemporaryDirectory() as folder:
        # ANNA did LESSON ONE in 5 turns and BEN in 7, on the 24th; today ANNA
        # signs in again and stops at once.  The lesson keeps her first file
        # beside the score files under its date and time, and saves one with
        # nothing done.
        for login, tries in (("ANNA", {1: 5}), ("BEN", {1: 7})):
            name, data = score_file(login, "OPB", tries)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        lessons = pty_lessons.Lessons([pty_lessons.Lesson(KORVELA, folder, ["--scores-dir", folder])])
        try:
            pty_lessons.sign_in(lessons, ["ANNA"], "OPB")
            lessons.send_all(pty_lessons.F10)
            lessons.wait_row(5, "TEACHER'S MENU")
            lessons.send_all(b"1\r")
            expect(lessons.wait_ended() == [0], "the lesson did not end well")
        finally:
            lessons.close()
        kept = sorted(os.listdir(folder))
        expect(kept == ["!BANNA.2026-12-24.09-05-07.QX1", "!BANNA.QX1", "!BBEN.QX1"], f"the folder holds {kept}")

        with open(os.path.join(folder, "class.txt"), "w") as f:
            f.write("ANNA OPB\nBEN OPB\nCARL OPB\n")
        done = run("--class", "class.txt", "--csv", "class.csv", ".", cwd=folder)
        expect(done.returncode == 0, f"ended with {done.returncode}: {done.stderr!r}")
        out = done.stdout.decode().splitlines()
        head = head_lines(out)
        expect(head[0] == "CLASS REPORT: 3 files, all read", head[0])
        expect(head[1].startswith("Read from " + os.path.realpath(folder) + "; made "), head[1])
        expect(head[2] == "2 students; 1 other run of a student not counted (each student's best run counts); 1 "
               "student on the class list with no file", head[2])
        # Her best run counts; today's, with nothing done, is listed below it.
        anna = [line.split() for line in out if line.startswith(("*ANNA", "+ANNA"))]
        expect([row[:2] + row[3:6] for row in anna] == [["*ANNA", "OPB", "5", "10", "1"], ["+ANNA", "OPB", "-", "0",
                                                                                          "0"]],
               f"ANNA's rows: {anna}")
        expect("NO FILE: 1 on the list" in out and out[out.index("NO FILE: 1 on the list") + 1] == "  CARL OPB",
               done.stdout.decode())
        expect("NOT ON THE LIST: none with a file" in out, done.stdout.decode())
        with open(os.path.join(folder, "class.csv"), newline="", encoding="utf-8-sig") as f:
            table = list(csv.reader(f))
        counted = {(row[0], row[9]) for row in table[1:] if row[2] == "ANNA"}
        expect(counted == {("!BANNA.2026-12-24.09-05-07.QX1", "yes"), ("!BANNA.QX1", "no (also ran)")},
               f"ANNA in the CSV: {counted}")


def head_lines(out):
    """The lines above the table, each broken line joined again."""
    head = []
    for line in out[:out.index("")]:
        if line.startswith("  ") and head:
            head[-1] += " " + line.strip()
        else:
            head.append(line)
    return head


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
