"""bin/tolvex test where it can do harm: flow names that are no plain folder names, names
that collide, folders it did not make, two runners on one --out folder, a runner stopped
by a signal or killed outright (its programs and temporary folders), reports that cannot be
written, and messages holding what XML cannot carry."""
import fcntl
import os
import pathlib
import signal
import subprocess
import time
import unittest
import xml.dom.minidom
import xml.etree.ElementTree as ElementTree

import runner_test

APP = pathlib.Path(os.environ["TOLVEX_BINARY_DIR"]) / "bin" / "tolvex"
QUICK = "wait-visible bt_login\n"
# Waits out its time unless stopped: the login button stays on the screen (on the wall
# clock, which start() asks for; the virtual one would jump to the end at once).
LONG = "wait-visible bt_login\nwait-hidden bt_login 120\n"


def process_state(pid):
    """(parent, group, state) of a process, or None once it is gone."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except (FileNotFoundError, ProcessLookupError):
        return None
    # The command name in parentheses may hold spaces; the fields after it do not.
    fields = stat.rsplit(")", 1)[1].split()
    return int(fields[1]), int(fields[2]), fields[0]


def processes():
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def command_line(pid):
    try:
        return pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
    except (FileNotFoundError, ProcessLookupError):
        return b""


def running(pid):
    state = process_state(pid)
    return state is not None and state[2] != "Z"


def children(pid):
    """The runner's children and their process groups."""
    found = {}
    for child in processes():
        state = process_state(child)
        if state and state[0] == pid and state[2] != "Z":
            found[child] = state[1]
    return found


def group_running(group):
    return any(running(pid) and (process_state(pid) or (0, 0))[1] == group for pid in processes())


def poll(condition, seconds):
    """Whether `condition` held within `seconds` (a bound against a hang, not a timing)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


class RunnerSafetyTest(unittest.TestCase):
    def setUp(self):
        # The runner tests' fresh folder with a suite in it, and a temporary folder of its own.
        runner_test.RunnerTest.setUp(self)
        self.tmp = self.root / "tmp"
        self.tmp.mkdir()
        self.env = dict(os.environ, TMPDIR=str(self.tmp))

    def flows(self, files, folder=None):
        folder = folder or self.suite
        folder.mkdir(parents=True, exist_ok=True)
        for name, text in files.items():
            (folder / name).write_text(text)

    def run_tests(self, *args, cwd=None):
        return subprocess.run([str(APP), "test", *args], cwd=cwd or self.root, capture_output=True,
                              text=True, errors="replace", timeout=300, env=self.env)

    def start(self, *args):
        """A runner in the background, once the application and the server of its first flow
        run; with the pids and groups of both."""
        runner = subprocess.Popen([str(APP), "test", "--clock", "real", *args], cwd=self.root,
                                  env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, errors="replace")

        def stop():
            if runner.poll() is None:
                runner.send_signal(signal.SIGTERM)
            runner.communicate(timeout=120)
        self.addCleanup(stop)

        def both_started():
            names = [command_line(pid) for pid in children(runner.pid)]
            return (any(b"tolvex-devserver" in name for name in names)
                    and any(b"java" in name for name in names))
        self.assertTrue(poll(both_started, 120), "the flow's programs did not start")
        return runner, children(runner.pid)

    def assert_gone(self, programs):
        for pid, group in programs.items():
            self.assertFalse(running(pid), f"process {pid} still runs")
            self.assertFalse(group_running(group), f"process group {group} still runs")

    def temp_folders(self):
        return sorted(path.name for path in self.tmp.glob("tolvex-flow-*"))

    def test_dotted_flow_names_stay_inside_the_report_folder(self):
        # Their names without ".tvs" are ".." and ".": the report's parent and the report.
        work = self.root / "work"
        # And names the report's own files and pictures take beside the flows' folders.
        self.flows({"...tvs": QUICK, "..tvs": QUICK, "index.html.tvs": QUICK, "files.tvs": QUICK},
                   work / "suite")
        (work / "sentinel").write_text("kept")
        for _ in range(2):
            run = self.run_tests("--html", "report", "suite", cwd=work)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertEqual((work / "sentinel").read_text(), "kept")
            # Nothing of the flows lands beside the report.
            self.assertEqual(sorted(os.listdir(work)), ["report", "sentinel", "suite"])
            self.assertEqual(len(os.listdir(work / "suite")), 4)
        flows = sorted(p.name for p in (work / "report").iterdir() if (p / ".tolvex-flow").is_file())
        self.assertEqual(flows, ["_", "__", "files-2", "index.html-2"])

    def test_colliding_names_get_folders_of_their_own_in_any_order(self):
        for folder, name in (("x", "a.tvs"), ("y", "a.tvs"), ("z", "a-2.tvs")):
            self.flows({name: QUICK}, self.root / folder)
        for order in (("x", "y", "z"), ("z", "y", "x"), ("y", "z", "x")):
            with self.subTest(order=order):
                out = self.root / ("out-" + "".join(order))
                run = self.run_tests("--out", str(out), *order)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                folders = [p for p in out.iterdir() if p.is_dir()]
                self.assertEqual(len(folders), 3, sorted(p.name for p in folders))
                for folder in folders:
                    self.assertTrue((folder / "steps.jsonl").is_file(), folder)

    def test_a_folder_the_runner_did_not_make_is_left_alone(self):
        self.flows({"a.tvs": QUICK, "b.tvs": QUICK})
        mine = self.root / "out" / "b"
        mine.mkdir(parents=True)
        (mine / "notes.txt").write_text("mine")
        run = self.run_tests("--out", "out", "suite")
        self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
        self.assertIn("out/b: a folder the runner did not make", run.stderr)
        self.assertEqual((mine / "notes.txt").read_text(), "mine")
        self.assertFalse((self.root / "out" / "a").exists(), "a flow ran")
        # Its own folders it replaces, run after run.
        (mine / "notes.txt").unlink()
        mine.rmdir()
        for _ in range(2):
            self.assertEqual(self.run_tests("--out", "out", "suite").returncode, 0)

    def test_a_second_runner_on_the_same_out_folder_refuses(self):
        self.flows({"a.tvs": LONG, "b.tvs": QUICK})
        first, _ = self.start("--out", "out", "suite/a.tvs")
        second = self.run_tests("--out", "out", "suite/b.tvs")
        self.assertEqual(second.returncode, 2, second.stdout + second.stderr)
        self.assertIn(f"out is in use by another runner (pid {first.pid}, in {self.root.resolve()}", second.stderr)
        self.assertFalse((self.root / "out" / "b").exists())
        self.assertTrue((self.root / "out" / "a" / "tolvex.log").is_file())
        # Another folder is free.
        self.assertEqual(self.run_tests("--out", "other", "suite/b.tvs").returncode, 0)

    def test_a_signal_stops_the_programs_and_writes_the_report(self):
        self.flows({"a.tvs": LONG, "b.tvs": QUICK})
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number.name):
                junit = self.root / f"{number.name}.xml"
                runner, programs = self.start("-j", "1", "--junit", str(junit), "--out", "out",
                                              "suite")
                self.assertEqual(len(programs), 2, programs)
                self.assertTrue(self.temp_folders())
                runner.send_signal(number)
                out, err = runner.communicate(timeout=120)
                self.assertEqual(runner.returncode, 128 + number, out + err)
                self.assert_gone(programs)
                self.assertEqual(self.temp_folders(), [])
                self.assertIn("INTR  suite/a.tvs", out)
                self.assertIn("flows: 0 passed, 0 failed, 2 interrupted", out)
                self.assertIn(f"interrupted by {number.name}", err)
                suite = ElementTree.parse(junit).getroot()
                self.assertEqual((suite.get("tests"), suite.get("skipped")), ("2", "2"))
                skipped = {case.get("name"): case.find("skipped").get("message")
                           for case in suite.iter("testcase")}
                self.assertEqual(skipped, {"a": f"interrupted by {number.name}",
                                           "b": "not run: the run was interrupted"})

    def test_a_killed_runner_takes_its_programs_along_and_the_next_run_clears_its_folder(self):
        self.flows({"a.tvs": LONG, "b.tvs": QUICK})
        runner, programs = self.start("--out", "out", "suite/a.tvs")
        left = self.temp_folders()
        self.assertEqual(len(left), 1)
        runner.kill()
        runner.wait(timeout=60)
        self.assertTrue(poll(lambda: not any(map(running, programs)), 10), programs)
        self.assert_gone(programs)
        self.assertEqual(self.temp_folders(), left)

        # A folder whose lock is held is in use; one without a lock cannot be told apart.
        held = self.tmp / "tolvex-flow-held"
        held.mkdir()
        with open(held / ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            (self.tmp / "tolvex-flow-nolock").mkdir()
            run = self.run_tests("--out", "out", "suite/b.tvs")
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("Removed 1 temporary folder left by a runner that was killed.", run.stdout)
            self.assertEqual(self.temp_folders(), ["tolvex-flow-held", "tolvex-flow-nolock"])

    def test_reports_carry_any_text_as_characters_xml_allows(self):
        # U+FFFF, U+FFFE, control bytes, "]]>" and bytes that are no UTF-8 in a failure's message.
        expected = "a\x01b\uffff c\ufffe d]]> \x1b[31m".encode() + b" \xff\xfe e"
        (self.suite / "c.tvs").write_bytes(b'timeout 1\nwait-visible bt_login\nexpect-text bt_login "'
                                          + expected + b'"\n')
        junit, html = self.root / "report.xml", self.root / "html"
        run = self.run_tests("--junit", str(junit), "--html", str(html), "suite")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        failure = xml.dom.minidom.parse(str(junit)).getElementsByTagName("failure")[0]
        shown = r"a\x01b\xEF\xBF\xBF c\xEF\xBF\xBE d]]> \x1B[31m \xFF\xFE e"
        self.assertIn(shown, failure.getAttribute("message"))
        self.assertIn(shown, failure.firstChild.data)
        self.assertIn(shown, ElementTree.parse(junit).getroot().find("testcase/system-out").text)
        page = (html / "index.html").read_bytes().decode("utf-8")
        self.assertIn(shown.replace(">", "&gt;"), page)
        self.assertFalse([c for c in page if c in "\uffff\ufffe" or (ord(c) < 32 and c not in "\t\n\r")])

    def test_a_report_that_cannot_be_written_fails_the_run_and_says_why(self):
        self.flows({"a.tvs": QUICK})
        (self.root / "blocker").write_text("a file where the reports' folder would be")
        run = self.run_tests("--junit", "blocker/report.xml", "--html", "blocker/html", "--out", "out",
                             "suite")
        self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
        self.assertIn("tolvex test: the JUnit report: blocker/report.xml", run.stderr)
        self.assertIn("tolvex test: the HTML report: blocker/html", run.stderr)
        self.assertNotIn("JUnit report:", run.stdout)
        self.assertNotIn("HTML report:", run.stdout)
        self.assertIn("flows: 1 passed, 0 failed", run.stdout)


if __name__ == "__main__":
    unittest.main()
