"""bin/tolvex test, the suite runner, on small suites of its own against the real
application and development server: results, reports parsed back, failure artefacts, tags,
sub-flows, script errors found before anything runs, a refused control command, screenshot
baselines written, then broken by a copy of the assets with one change, and each flow's
recording kept only when it failed."""
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

APP = pathlib.Path(os.environ["TOLVEX_BINARY_DIR"]) / "bin" / "tolvex"
ASSETS = pathlib.Path(__file__).resolve().parents[2] / "assets"
# The login panel's subtitle: its own line of the layout, a text no other node shows.
SUBTITLE = "음성 홍보 콜 서비스 운영 콘솔"


class RunnerTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = pathlib.Path(folder.name)
        self.suite = self.root / "suite"
        self.suite.mkdir()

    def flows(self, files):
        for name, text in files.items():
            (self.suite / name).write_text(text)

    def run_tests(self, *args, assets=None):
        env = dict(os.environ, TOLVEX_ASSETS_DIR=str(assets)) if assets else None
        return subprocess.run([str(APP), "test", *args], cwd=self.root, capture_output=True,
                              text=True, timeout=300, env=env)

    def assets_copy(self, name, change):
        """A copy of the shipped assets with one change made to it."""
        copy = self.root / name
        shutil.copytree(ASSETS, copy)
        change(copy)
        return copy

    def steps(self, out, flow):
        lines = (self.root / out / flow / "steps.jsonl").read_text().splitlines()
        return [json.loads(line) for line in lines]

    def test_a_suite_reports_each_flow_with_its_artefacts(self):
        self.flows({"a_pass.tvs": "wait-visible bt_login\nscreenshot login.png\n",
                   "b_fail.tvs": "timeout 2\nrun _sub.tvs WHAT=nothing\n",
                   "_sub.tvs": "wait-visible bt_login\nexpect-text bt_login ${WHAT}\n",
                   "c_slow.tvs": "# tags: slow, login\nwait-visible bt_login\n"})
        junit, html = self.root / "report.xml", self.root / "html"
        run = self.run_tests("-j", "2", "--exclude-tags", "slow", "--junit", str(junit),
                             "--html", str(html), "suite")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"PASS  suite/a_pass\.tvs \(\d+\.\d s\)")
        self.assertRegex(run.stdout, r"FAIL  suite/b_fail\.tvs")
        self.assertNotIn("c_slow", run.stdout)
        self.assertIn("flows: 1 passed, 1 failed", run.stdout)

        suite = ElementTree.parse(junit).getroot()
        self.assertEqual(suite.tag, "testsuite")
        self.assertEqual((suite.get("tests"), suite.get("failures"), suite.get("errors")), ("2", "1", "0"))
        cases = {case.get("name"): case for case in suite.iter("testcase")}
        self.assertEqual(sorted(cases), ["a_pass", "b_fail"])
        self.assertEqual(cases["a_pass"].get("classname"), "suite")
        self.assertGreater(float(cases["a_pass"].get("time")), 0)
        self.assertIsNone(cases["a_pass"].find("failure"))
        failure = cases["b_fail"].find("failure")
        # The failure names the flow's line and the sub-flow's, the command and what it found.
        for part in ("b_fail.tvs line 2", "_sub.tvs line 2", "expect-text bt_login ${WHAT}", "found"):
            self.assertIn(part, failure.get("message") + failure.text)
        self.assertTrue(cases["b_fail"].find("system-out").text.strip())

        # The artefacts: the flow's own screenshot, and what the failing line saw.
        self.assertTrue((html / "a_pass" / "login.png").is_file())
        self.assertTrue((html / "b_fail" / "failure.png").is_file())
        self.assertTrue((html / "b_fail" / "failure.json").is_file())
        self.assertIn(str(html / "b_fail" / "failure.png"), failure.text)
        page = (html / "index.html").read_text()
        # The pictures lie beside the page, one file for each distinct content.
        shown = {(html / "a_pass" / "login.png").read_bytes(), (html / "b_fail" / "failure.png").read_bytes()}
        self.assertEqual({f.read_bytes() for f in (html / "files").glob("*.png")}, shown)
        self.assertEqual(len(list((html / "files").glob("*.png"))), len(shown))
        self.assertNotIn("data:image/png;base64,", page)
        self.assertIn("1 passed, 1 failed", page)

    def test_tags_choose_the_flows(self):
        self.flows({"a.tvs": "# tags: login\nwait-visible bt_login\n", "b.tvs": "wait-visible bt_login\n"})
        run = self.run_tests("--tags", "login", "suite")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("suite/a.tvs", run.stdout)
        self.assertNotIn("suite/b.tvs", run.stdout)

    def test_a_script_error_in_any_flow_runs_none(self):
        self.flows({"a.tvs": "wait-visible bt_login\nscreenshot a.png\n", "b.tvs": "tap bt_login\nwiat-visible bt_login\n",
                   "c.tvs": "run _missing.tvs\n"})
        run = self.run_tests("--out", "out", "suite")
        self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
        self.assertIn("suite/b.tvs line 2: unknown command \"wiat-visible\"", run.stderr)
        self.assertIn("suite/c.tvs line 1", run.stderr)
        self.assertFalse((self.root / "out").exists(), "a flow ran")

    def test_a_refused_control_command_fails_its_line(self):
        self.flows({"a.tvs": "wait-visible bt_login\nserver set monye 5\n"})
        run = self.run_tests("suite")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertIn("line 2: server set monye 5", run.stdout)
        self.assertIn("monye", run.stdout.split("line 2:", 1)[1])

    def test_record_failures_keeps_the_recording_of_a_failed_flow_only(self):
        self.flows({"a_pass.tvs": "wait-visible bt_login\n",
                   "b_fail.tvs": "wait-visible bt_login\ntimeout 1\nexpect-text bt_login nothing\n"})
        junit, html = self.root / "report.xml", self.root / "html"
        run = self.run_tests("--record", "flow.webp", "--record-failures", "--junit", str(junit),
                             "--html", str(html), "suite")
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        kept = html / "b_fail" / "flow.webp"
        self.assertTrue(kept.is_file())
        head = kept.read_bytes()[:16]
        self.assertEqual((head[:4], head[8:16]), (b"RIFF", b"WEBPVP8X"))
        self.assertFalse((html / "a_pass" / "flow.webp").exists())
        self.assertTrue((html / "a_pass" / "steps.jsonl").is_file())
        # The report shows it, and the JUnit report names it with the failed flow.
        recordings = list((html / "files").glob("*.webp"))
        self.assertEqual([f.read_bytes() for f in recordings], [kept.read_bytes()])
        self.assertEqual((html / "index.html").read_text().count("files/" + recordings[0].name), 1)
        outputs = {case.get("name"): case.find("system-out").text
                   for case in ElementTree.parse(junit).getroot().iter("testcase")}
        self.assertIn("[[ATTACHMENT|" + str(kept) + "]]", outputs["b_fail"])
        self.assertNotIn("[[ATTACHMENT|", outputs["a_pass"])

    def test_baselines_are_written_then_catch_a_shifted_text_and_a_missing_picture(self):
        # A mismatch is polled until the time-out: a short one keeps the test short.
        self.flows({"login.tvs": "timeout 2\nwait-visible bt_login\nexpect-screenshot login\n",
                    "masked.tvs": f"timeout 2\nwait-visible bt_login\nmask text=\"{SUBTITLE}\"\n"
                                  "expect-screenshot login\n"})
        missing = self.run_tests("--out", "out", "suite/login.tvs")
        self.assertEqual(missing.returncode, 1, missing.stdout + missing.stderr)
        self.assertIn("no baseline", missing.stdout)
        self.assertIn("make it with tolvex test --update-baselines", missing.stdout)

        update = self.run_tests("--update-baselines", "--out", "out", "suite/login.tvs")
        self.assertEqual(update.returncode, 0, update.stdout + update.stderr)
        baseline = self.suite / "baselines" / "540x960" / "login.png"
        self.assertIn("baseline written: suite/baselines/540x960/login.png", update.stdout)
        self.assertTrue(baseline.is_file())
        written = [s for s in self.steps("out", "login") if s.get("updated")]
        self.assertEqual([s["baseline"] for s in written], [str(baseline)])
        self.assertEqual(self.run_tests("suite").returncode, 0)

        def shift_subtitle(copy):
            layout = copy / "MainScene.json"
            text = layout.read_text()
            self.assertEqual(text.count('"position": [0, 1275]'), 1)
            # One point of the 540 x 960 screen: two units of the 1080 x 1920 design.
            layout.write_text(text.replace('"position": [0, 1275]', '"position": [2, 1275]'))

        shipped = baseline.read_bytes()
        shifted = self.assets_copy("shifted", shift_subtitle)
        without_logo = self.assets_copy(
            "no-logo", lambda copy: (copy / "MainScene" / "tolvex_logo.png").unlink())
        html = self.root / "html"
        for assets, what in ((shifted, "a text one point to the side"), (without_logo, "no logo")):
            with self.subTest(what):
                run = self.run_tests("--html", str(html), "suite/login.tvs", assets=assets)
                self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
                self.assertRegex(run.stdout, r"expect-screenshot login: found: [0-9.e-]+% of the "
                                             r"pixels differ \(\d+ of 518400, tolerance 0%\)")
                step = self.steps("html", "login")[-1]
                self.assertEqual(step["status"], "failed")
                self.assertGreater(step["share"], 0)
                for kind in ("actual", "expected", "diff"):
                    picture = html / "login" / f"login.{kind}.png"
                    self.assertEqual(step[kind], str(picture))
                    self.assertIn(str(picture), run.stdout)
                    self.assertTrue(picture.is_file())
                page = (html / "index.html").read_text()
                self.assertRegex(page, r"[0-9.e-]+ % of the pixels differ \(tolerance 0 %\)")
                self.assertIn('alt="diff"', page)
                # A comparison leaves the baseline as it was.
                self.assertEqual(baseline.read_bytes(), shipped)

        # A mask over the subtitle (the same baseline) lets its shift through, not the logo.
        masked = self.run_tests("--out", "out", "suite/masked.tvs", assets=shifted)
        self.assertEqual(masked.returncode, 0, masked.stdout + masked.stderr)
        self.assertEqual(self.run_tests("suite/masked.tvs", assets=without_logo).returncode, 1)

    def test_usage_errors(self):
        self.flows({"_sub.tvs": "wait-visible bt_login\n"})
        (self.root / "other").mkdir()
        (self.root / "other" / "files.tvs").write_text("wait-visible bt_login\n")
        for args, message in ((["suite/nothing.tvs"], "no such file"), (["suite/_sub.tvs"], "sub-flow"),
                              (["--shard", "4/3", "other"], "--shard expects K/N"),
                              (["--screenshots", "all", "other"], "--screenshots expects steps"),
                              (["--durations", "nothing.json", "other"], "nothing.json"),
                              (["merge"], "no OUT_DIR given"), (["merge", "--pdf", "x", "out"], "unknown option --pdf"),
                              ([], "no flow given"), (["-j", "0", "suite"], "-j expects"),
                              (["suite"], "no flow to run"),
                              (["--record", "out/x.webp", "suite"], "--record expects a file name"),
                              (["--record", "x.gif", "suite"], "--record expects a file name")):
            with self.subTest(args=args):
                run = self.run_tests(*args)
                self.assertEqual(run.returncode, 2)
                self.assertIn(message, run.stderr)


if __name__ == "__main__":
    unittest.main()
