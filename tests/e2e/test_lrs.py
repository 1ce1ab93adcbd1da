#!/usr/bin/python3
"""The lesson's statements in a learning record store: the real program in
tmux, with settings that name a store (npm xapi-statements, its memory
store and test sign-in, on 127.0.0.1 only) and a credentials file.

A lesson of two texts and F10 sends its statements, read back from the
store; with the store down the save is not held up and the statements wait
in the queue; the next start, with the store up, sends them, each once.

Needs the cmi5 tests' npm packages (scripts/cmi5.sh tools): the store and
xapi-validation; the test with the store is skipped where they are not
installed.

usage: test_lrs.py path/to/korvela
"""

import json
import os
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

from checks import Skip, expect, run_tests
from test_terminal import Terminal

KORVELA = os.path.abspath(sys.argv[1])
HEADLESS_RUN = os.path.join(os.path.dirname(KORVELA), "tests", "headless_run")
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CMI5_TESTS = os.path.join(REPO, "tests", "cmi5")
SERVER = os.path.join(CMI5_TESTS, "node_modules", "xapi-statements", "dist", "server.js")
AUTH = "Basic dGVzdDp0ZXN0"  # test:test, the store's test sign-in
HOME_PAGE = "https://school.example.org"
LOGIN = 'AN"NA'  # a quote, which the statements must carry as typed
TIMEOUT = 60.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Store:
    """The record store on 127.0.0.1:`port`, in a folder of its own."""

    def __init__(self, port, folder):
        self.port = port
        self.url = f"http://127.0.0.1:{port}/xAPI/"
        os.makedirs(os.path.join(folder, "logs"), exist_ok=True)
        env = dict(os.environ, AUTH_REPO="test", EVENTS_REPO="test", MODELS_REPO="memory", STORAGE_REPO="local",
                   FS_LOCAL_STORAGE_DIR=os.path.join(folder, "files"), EXPRESS_PORT=str(port),
                   EXPRESS_MORGAN_DIRECTORY=os.path.join(folder, "logs"))
        self.log = open(os.path.join(folder, "store.log"), "ab")
        # loopback.js: it listens on 127.0.0.1 alone.
        self.process = subprocess.Popen(["node", "-r", os.path.join(CMI5_TESTS, "loopback.js"), SERVER], cwd=folder,
                                        env=env, stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                self.statements()
                return
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise AssertionError("the record store did not start; see " + self.log.name)
                time.sleep(0.05)

    def statements(self):
        """Every statement about the test's learner, in the order stored."""
        agent = json.dumps({"account": {"homePage": HOME_PAGE, "name": "OPB/" + LOGIN}})
        query = urllib.parse.urlencode({"agent": agent, "ascending": "true", "limit": "500"})
        request = urllib.request.Request(self.url + "statements?" + query,
                                         headers={"X-Experience-API-Version": "1.0.3", "Authorization": AUTH})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.load(answer)["statements"]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.log.close()


class Room:
    """A user's home with settings that name the store, a credentials file
    of her own, and a folder for score files."""

    def __init__(self, port):
        self.top = tempfile.mkdtemp(prefix="korvela-lrs-")
        self.home = os.path.join(self.top, "home")
        self.scores = os.path.join(self.top, "scores")
        config = os.path.join(self.home, ".config", "korvela")
        os.makedirs(config)
        os.makedirs(self.scores)
        credentials = os.path.join(config, "lrs-credentials")
        with open(credentials, "w") as f:
            f.write("test:test\n")
        os.chmod(credentials, 0o600)
        with open(os.path.join(config, "settings"), "w") as f:
            f.write(f"lrs-endpoint = http://127.0.0.1:{port}/xAPI/\nlrs-credentials = lrs-credentials\n"
                    f"lrs-homepage = {HOME_PAGE}\n")
        self.queue = os.path.join(self.home, ".local", "state", "korvela", "statements")
        self.runs = 0

    def waiting(self):
        if not os.path.isdir(self.queue):
            return []
        return sorted(name for name in os.listdir(self.queue) if name.endswith(".json"))

    def lesson(self, texts):
        """A student signs in, puts `texts` in order, presses F10 and leaves
        from the teacher's menu.  The exit status, what the program said on
        leaving, and how long the save took (F10 to the teacher's menu)."""
        self.runs += 1
        ended = os.path.join(self.top, f"ended{self.runs}")
        said = os.path.join(self.top, f"said{self.runs}")
        inner = (f"cd {shlex.quote(self.scores)} && env -u KORVELA_SCORES_DIR -u XDG_CONFIG_HOME -u XDG_STATE_HOME "
                 f"HOME={shlex.quote(self.home)} {shlex.quote(KORVELA)} --terminal 2>{shlex.quote(said)}; "
                 f"echo $? > {shlex.quote(ended)}")
        terminal = Terminal(80, 25, "sh -c %s" % shlex.quote(inner), self.top)
        try:
            terminal.wait("the title screen", lambda: any("PRESS S TO START" in line for line in terminal.lines()))
            terminal.type("S")
            terminal.wait_text(10, 2, "WRITE YOUR LOGIN NAME, PLEASE.")
            terminal.type(LOGIN)
            terminal.keys("Enter")
            terminal.wait_text(10, 2, "WRITE YOUR SECTION")
            terminal.type("OPB")
            terminal.keys("Enter")
            terminal.wait_text(21, 1, "PRESS Z TO CONTINUE.")
            terminal.type("Z")
            for text in texts:
                terminal.wait_text(1, 21, "MENU OF TEXTS")
                terminal.type(str(text))
                terminal.keys("Enter")
                solve(terminal, text)
            terminal.wait_text(1, 21, "MENU OF TEXTS")
            asked = time.monotonic()
            terminal.keys("F10", "Enter")  # the menu's line entry takes the stop key with its Enter
            terminal.wait_text(21, 1, "YOUR CHOICE: ? ")
            took = time.monotonic() - asked
            terminal.type("1")
            terminal.keys("Enter")
            terminal.wait("the end of the lesson", lambda: os.path.exists(ended) and open(ended).read().strip())
            return open(ended).read().strip(), open(said).read(), took
        finally:
            terminal.close()


def solve(terminal, text):
    """The keys that put the text in order (the headless program's), each
    check waited for: the board takes no key while it shows its verdict."""
    keys = subprocess.run([HEADLESS_RUN, "--solve", str(text)], capture_output=True, text=True,
                          check=True).stdout.split()
    terminal.wait_text(18, 10, " CHOOSE A LINE")
    enters = 0
    for key in keys:
        terminal.keys(key)
        if key != "Enter":
            continue
        enters += 1
        if enters % 2:
            terminal.wait_text(18, 10, "MOVE THE LINE")
        else:
            terminal.wait("the verdict", lambda: terminal.show(18, 10, 14) not in ("MOVE THE LINE ", " MOVE THE LINE"))
            terminal.wait("the next line or the text done",
                          lambda: terminal.show(18, 10, 14) == " CHOOSE A LINE" or done(terminal))
    terminal.wait("the text done", lambda: done(terminal))
    terminal.keys("Enter")


def done(terminal):
    return any("PRESS RETURN TO CONTINUE" in line for line in terminal.lines())


def wait_for(what, predicate):
    deadline = time.monotonic() + TIMEOUT
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


def invalid(statements):
    """What xapi-validation finds wrong in the statements as the program
    made them (the store adds stored, authority and version)."""
    made = [{k: v for k, v in s.items() if k not in ("stored", "authority", "version")} for s in statements]
    check = ("const validate = require('xapi-validation').default; let input = '';"
             "process.stdin.on('data', (d) => { input += d; }).on('end', () => {"
             "  const wrong = JSON.parse(input).flatMap((s) => validate(s).map((w) => `${w.path.join('.')}: ${w.data}`));"
             "  process.stdout.write(JSON.stringify(wrong)); });")
    done = subprocess.run(["node", "-e", check], input=json.dumps(made), capture_output=True, text=True, cwd=CMI5_TESTS,
                          timeout=TIMEOUT, check=True)
    return json.loads(done.stdout)


def verbs(statements):
    return [s["verb"]["id"].rsplit("/", 1)[1] for s in statements]


def test_statements_reach_the_store_and_wait_while_it_is_down():
    if not os.path.exists(SERVER):
        raise Skip("the record store is not installed (scripts/cmi5.sh tools)")
    port = free_port()
    room = Room(port)
    store = Store(port, os.path.join(room.top, "store"))
    try:
        # Two texts and F10: answered twice, then scored and completed.
        status, said, took_up = room.lesson([1, 2])
        expect(status == "0" and said == "", f"the lesson ended with {status}: {said}")
        wait_for("the four statements in the store", lambda: len(store.statements()) >= 4)
        got = store.statements()
        expect(verbs(got) == ["answered", "answered", "scored", "completed"], f"the store holds {verbs(got)}")
        actor = got[0]["actor"]
        expect(actor["name"] == LOGIN and actor["account"] == {"homePage": HOME_PAGE, "name": "OPB/" + LOGIN},
               f"the actor is {actor}")
        texts = [s["object"]["id"] for s in got[:2]]
        expect(texts == ["urn:korvela:au:lines-in-order/text/01", "urn:korvela:au:lines-in-order/text/02"],
               f"the texts are {texts}")
        for s in got[:2]:
            r = s["result"]
            turns, fewest = r["extensions"]["urn:korvela:result:turns"], r["extensions"]["urn:korvela:result:fewest-turns"]
            expect(turns >= fewest > 0 and abs(r["score"]["scaled"] - round(fewest / turns, 4)) < 1e-9,
                   f"a text's result is {r}")
        expect(len({s["context"]["registration"] for s in got}) == 1, "the run's statements share no registration")
        expect(invalid(got) == [], f"not valid xAPI: {invalid(got)}")
        with open(os.path.join(room.scores, "!BAN_NA.QX1"), "rb") as f:
            overall = f.read().split(b"\r\n")[1]
        expect(0 <= got[2]["result"]["score"]["raw"] <= 100, f"the score is {got[2]['result']}")
        expect(room.waiting() == [], f"statements still wait: {room.waiting()}")
        print("first lesson:", verbs(got), overall.decode("latin-1"))

        # The store gone, and in its place a server that takes connections
        # and never answers (a network that hangs): the save is not held
        # up, the program leaves within its few seconds' grace, and the
        # statements wait.
        store.stop()
        hanging = socket.socket()
        hanging.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        hanging.bind(("127.0.0.1", port))
        hanging.listen(16)
        try:
            left = time.monotonic()
            status, said, took_down = room.lesson([])
            left = time.monotonic() - left
        finally:
            hanging.close()
        expect(status == "0", f"the lesson ended with {status}: {said}")
        waiting = room.waiting()
        expect(len(waiting) == 2, f"the queue holds {waiting}")
        expect("2 statements for the learning record store wait" in said and "next start sends them" in said,
               f"on leaving the program said {said!r}")
        # A request waits 30 s for an answer: a save or an end that waited
        # for one would take that long.
        expect(took_down < took_up + 10, f"the save took {took_down:.1f} s with the store hanging, {took_up:.1f} s with it up")
        print(f"store hanging: the save took {took_down:.2f} s ({took_up:.2f} s with the store up), the whole lesson "
              f"{left:.2f} s; {len(waiting)} statements wait")

        # The store up again (empty: a memory store): the next start sends
        # what waited, each once, and nothing of the first lesson again.
        store = Store(port, os.path.join(room.top, "store2"))
        ids = [name[-41:-5] for name in waiting]  # oldest first
        status, said, _ = room.lesson([])
        expect(status == "0", f"the lesson ended with {status}: {said}")
        wait_for("the queue sent", lambda: room.waiting() == [])
        wait_for("this lesson's own statements", lambda: len(store.statements()) >= 4)
        got = store.statements()
        expect(verbs(got) == ["scored", "completed", "scored", "completed"], f"the store holds {verbs(got)}")
        expect([s["id"] for s in got[:2]] == ids, f"the store holds {[s['id'] for s in got]}, first not the queued {ids}")
        expect(len({s["id"] for s in got}) == len(got), "a statement is there twice")
        expect(len({s["context"]["registration"] for s in got}) == 2, "two runs, two registrations")
    finally:
        store.stop()
        shutil.rmtree(room.top, ignore_errors=True)


def test_settings_that_name_a_store_it_cannot_use_stop_the_start():
    room = Room(free_port())
    credentials = os.path.join(room.home, ".config", "korvela", "lrs-credentials")
    settings = os.path.join(room.home, ".config", "korvela", "settings")
    env = {k: v for k, v in os.environ.items() if k not in ("KORVELA_SCORES_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME")}
    env["HOME"] = room.home

    def start():
        return subprocess.run([KORVELA, "--terminal"], cwd=room.scores, env=env, capture_output=True, text=True,
                              timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    try:
        os.chmod(credentials, 0o644)
        done = start()
        expect(done.returncode == 2 and f"chmod 600 '{credentials}'" in done.stderr and "test:test" not in done.stderr,
               f"with the credentials readable by all: {done.returncode} {done.stderr!r}")
        os.chmod(credentials, 0o600)
        with open(settings, "a") as f:
            f.write("lrs-endpoint = file:///etc/passwd\n")
        done = start()
        expect(done.returncode == 2 and "is not an http:// or https:// address" in done.stderr,
               f"with a file: endpoint: {done.returncode} {done.stderr!r}")
        expect(not os.listdir(room.scores), "a lesson that did not start left files")
    finally:
        shutil.rmtree(room.top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run_tests(globals()))
