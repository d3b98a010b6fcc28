"""The report of a failing suite as a tester reads it, opened in a headless Chromium (see
browser.py): the failed flows open first, a click on a diff shows it at full size, the
slider moves the cut between actual and expected, the masks are drawn, the failing node is
marked in the node dump, the logs are folded, and the console stays free of errors; the
pictures shared, one file (or one embedded copy) per content; the JUnit fields; and the
same suite in three shards, whose merge gives the JUnit cases of one run of the whole."""
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from browser import Browser

APP = pathlib.Path(os.environ["TOLVEX_BINARY_DIR"]) / "bin" / "tolvex"
SOURCE = pathlib.Path(__file__).resolve().parents[2]
LOGIN_BASELINE = SOURCE / "flows" / "baselines" / "540x960" / "login.png"

FLOWS = {
    "a_login.tvs": "wait-visible bt_login\nscreenshot login.png\n",
    "b_fail.tvs": "timeout 2\nwait-visible bt_login\nexpect-text bt_login nothing\n",
    # The login screen with a user id typed in, against the baseline of the empty one.
    "c_mismatch.tvs": "timeout 2\nwait-visible bt_login\nmask bt_login\n"
                      "type txt_input_user_id demo\nexpect-screenshot login\n",
    "d_record.tvs": "wait-visible bt_login\nrecord typing.webp\ntype txt_input_user_id demo\n"
                    "stop-record\n",
    # Five files of one picture.
    "e_same.tvs": "wait-visible bt_login\n" + "".join(f"screenshot same-{n}.png\n" for n in range(5)),
    "more/f_plain.tvs": "wait-visible bt_login\n",
}


def run(*args, cwd):
    return subprocess.run([str(APP), "test", *map(str, args)], cwd=cwd, capture_output=True,
                          text=True, timeout=300)


def cases(junit):
    """The test cases of a JUnit file: what they are and how they ended, by name."""
    found = {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        failure = case.find("failure")
        found[case.get("name")] = (case.get("classname"), case.get("file"),
                                   None if failure is None else failure.get("message").split(";")[0])
    return found


class ReportTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.root = pathlib.Path(cls.folder.name)
        suite = cls.root / "suite"
        for name, text in FLOWS.items():
            (suite / name).parent.mkdir(parents=True, exist_ok=True)
            (suite / name).write_text(text)
        (suite / "baselines" / "540x960").mkdir(parents=True)
        shutil.copy(LOGIN_BASELINE, suite / "baselines" / "540x960" / "login.png")
        cls.whole = run("-j", "3", "--screenshots", "steps", "--junit", "whole.xml", "--html", "html",
                        "--html-single", "page.html", "--out", "whole", "suite", "suite/more",
                        cwd=cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        self.assertEqual(self.whole.returncode, 1, self.whole.stdout + self.whole.stderr)

    def open(self, page):
        browser = Browser()
        self.addCleanup(browser.close)
        browser.open((self.root / page).as_uri())
        # A picture in sight loads in its own time: wait for it (or 10 s).
        browser.evaluate("""window.loaded = e => new Promise(done => {
            const start = performance.now();
            (function poll() {
                if (e.tagName !== 'IMG' || (e.complete && e.naturalWidth) || performance.now() - start > 10000)
                    return done();
                setTimeout(poll, 20);
            })();
        })""")
        return browser

    def click_on(self, browser, selector):
        """A real click at the middle of the element, scrolled into view first."""
        box = browser.evaluate(f"""(async () => {{
            const e = document.querySelector({json.dumps(selector)});
            e.scrollIntoView({{block: 'center'}});
            await loaded(e);
            const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        }})()""")
        browser.click(*box)

    def check_page(self, page):
        browser = self.open(page)
        flows = browser.evaluate("""[...document.querySelectorAll('details.flow')].map(d =>
            [d.querySelector('summary').textContent, d.open])""")
        # The failures first and open, the rest closed.
        self.assertEqual([open_ for _, open_ in flows], [True, True] + [False] * 4, flows)
        self.assertIn("suite/b_fail.tvs", flows[0][0])
        self.assertIn("suite/c_mismatch.tvs", flows[1][0])

        heading = browser.evaluate("document.querySelector('.mismatch h4').textContent")
        self.assertRegex(heading, r"^[0-9.]+ % of the pixels differ \(tolerance 0 %\)$")
        self.assertNotRegex(heading, r"^0 %")
        self.assertEqual(browser.evaluate("document.querySelectorAll('.stage .mask').length"), 1)

        # A click on the diff: the dialog shows it at its own size.
        self.assertFalse(browser.evaluate("document.getElementById('full').open"))
        self.click_on(browser, ".mismatch img.zoom[alt=diff]")
        full = browser.evaluate("""(async () => {
            const img = document.getElementById('full-img');
            await loaded(img);
            const diff = document.querySelector('.mismatch img.zoom[alt=diff]');
            return [document.getElementById('full').open, img.src === diff.src,
                    img.naturalWidth, img.getBoundingClientRect().width,
                    diff.getBoundingClientRect().width];
        })()""")
        self.assertEqual(full[:3], [True, True, 540], full)
        self.assertEqual(full[3], 540)
        self.assertLess(full[4], 540)
        self.click_on(browser, "#full-img")
        self.assertFalse(browser.evaluate("document.getElementById('full').open"))

        # The slider: a click a fifth of the way along moves the cut there, so a point a
        # third of the way across the stage shows the expected picture instead of the actual.
        top = """(() => {
            const r = document.querySelector('.stage').getBoundingClientRect();
            return document.elementFromPoint(r.left + r.width / 3, r.top + r.height / 2).alt;
        })()"""
        self.click_on(browser, ".stage")
        self.assertEqual(browser.evaluate(top), "actual")
        box = browser.evaluate("""(() => {
            const r = document.querySelector('input.slider').getBoundingClientRect();
            return [r.left, r.top + r.height / 2, r.width];
        })()""")
        browser.click(box[0] + box[2] / 5, box[1])
        value = int(browser.evaluate("document.querySelector('input.slider').value"))
        self.assertLess(value, 30)
        self.assertEqual(browser.evaluate(
            "getComputedStyle(document.querySelector('.stage')).getPropertyValue('--cut').trim()"),
            f"{value}%")
        self.assertEqual(browser.evaluate(top), "expected")

        # Blink: the actual picture whole, shown and hidden in turn, until a second click.
        self.click_on(browser, "button.blink")
        blinks = browser.evaluate("""new Promise(done => {
            const stage = document.querySelector('.stage');
            let toggles = 0;
            new MutationObserver(() => toggles++).observe(stage, {attributeFilter: ['class']});
            setTimeout(() => done([toggles, stage.style.getPropertyValue('--cut')]), 1300);
        })""")
        self.assertGreaterEqual(blinks[0], 2)
        self.assertEqual(blinks[1], "100%")
        self.click_on(browser, "button.blink")
        self.assertEqual(browser.evaluate("""[document.querySelector('.stage').className,
            document.querySelector('.stage').style.getPropertyValue('--cut')]"""), ["stage", f"{value}%"])

        # The node dump: the node the failing line looked for, marked, everything above it open.
        marked = browser.evaluate("""(() => {
            const li = [...document.querySelectorAll('details.flow')][0].querySelector('li.target');
            let closed = 0;
            for (let d = li.parentElement.closest('details'); d; d = d.parentElement.closest('details'))
                if (!d.open) closed++;
            return [li.querySelector('.name').textContent, closed];
        })()""")
        self.assertEqual(marked, ["bt_login", 0])

        # The logs, folded; each step with its times, and a picture where the screen changed.
        folds = browser.evaluate("""[...[...document.querySelectorAll('details.flow')][0]
            .querySelectorAll('details.fold:not(.dump)')].map(d =>
            [d.querySelector('summary').textContent, d.open, d.querySelector('pre').textContent])""")
        self.assertEqual([(title, open_) for title, open_, _ in folds],
                         [("application log", False), ("server log", False)])
        self.assertIn("tolvex-devserver: listening on 127.0.0.1:", folds[1][2])
        self.assertIn("expect-text bt_login nothing", folds[0][2])
        rows = browser.evaluate("""[...[...document.querySelectorAll('details.flow')][0]
            .querySelectorAll('table.steps tr')].slice(1).map(r =>
            [r.cells[2].textContent, r.cells[3].textContent, r.cells[4].textContent,
             !!r.cells[5].querySelector('img')])""")
        self.assertEqual([r[0] for r in rows],
                         ["timeout 2", "wait-visible bt_login", "expect-text bt_login nothing"])
        for _, start, seconds, _ in rows:
            self.assertRegex(start + seconds, r"^\d+\.\d\d s\d+\.\d\d s$")
        self.assertTrue(rows[1][3], "no picture after the step that showed the login")

        # The flow's own recording.
        recording = browser.evaluate("""(() => {
            const d = [...document.querySelectorAll('details.flow')]
                .find(d => d.querySelector('summary').textContent.includes('d_record'));
            d.open = true;
            const img = d.querySelector('img[alt="typing.webp"]');
            img.scrollIntoView();  // it loads once in sight
            return loaded(img).then(() => img.naturalWidth);
        })()""")
        self.assertEqual(recording, 360)
        self.assertEqual(browser.errors(), [])
        return browser

    def test_the_page_beside_its_files(self):
        self.check_page("html/index.html")
        html = self.root / "html"
        self.assertNotIn("base64,", (html / "index.html").read_text())
        # Each distinct picture is one file, whatever the number of steps and flows showing it.
        shown = {p.read_bytes() for p in (self.root / "whole").rglob("*")
                 if p.suffix in (".png", ".webp") and "files" not in p.parts}
        files = list((html / "files").iterdir())
        self.assertEqual({f.read_bytes() for f in files}, shown)
        self.assertEqual(len(files), len(shown))
        same = {(self.root / "whole" / "e_same" / f"same-{n}.png").read_bytes() for n in range(5)}
        self.assertEqual(len(same), 1)

    def test_the_single_page(self):
        browser = self.check_page("page.html")
        table = json.loads(browser.evaluate("document.getElementById('pictures').textContent"))
        uses = browser.evaluate("document.querySelectorAll('img[data-picture]').length")
        self.assertGreater(uses, len(table))
        self.assertEqual(len(table), len(list((self.root / "html" / "files").iterdir())))
        self.assertEqual(browser.evaluate(
            "[...document.querySelectorAll('img[data-picture]')].filter(i => !i.src.startsWith('data:image/')).length"), 0)

    def test_junit_names_the_file_line_folder_and_both_logs(self):
        suite = ElementTree.parse(self.root / "whole.xml").getroot()
        found = {case.get("name"): case for case in suite.iter("testcase")}
        self.assertEqual(found["b_fail"].find("failure").get("message").split(";")[0],
                         'suite/b_fail.tvs:3: expect-text bt_login nothing: found: "로그인"')
        self.assertTrue(found["c_mismatch"].find("failure").get("message").startswith(
            "suite/c_mismatch.tvs:5: expect-screenshot login: found: "))
        self.assertEqual({name: case.get("classname") for name, case in found.items()},
                         {"a_login": "suite", "b_fail": "suite", "c_mismatch": "suite",
                          "d_record": "suite", "e_same": "suite", "f_plain": "suite/more"})
        self.assertIn("screenshot: login.png", found["a_login"].find("system-out").text)
        self.assertIn("tolvex-devserver: listening on", found["a_login"].find("system-err").text)

    def test_results_and_durations_of_the_run(self):
        results = json.loads((self.root / "whole" / "results.json").read_text())
        self.assertEqual(results["format"], 1)
        flows = {flow["path"]: flow for flow in results["flows"]}
        self.assertEqual(sorted(flows), sorted("suite/" + name for name in FLOWS))
        failed = flows["suite/b_fail.tvs"]
        self.assertEqual((failed["status"], failed["folder"], failed["failureShot"]),
                         ("failed", "b_fail", "b_fail/failure.png"))
        self.assertEqual([s["status"] for s in failed["steps"]], ["passed", "passed", "failed"])
        mismatch = flows["suite/c_mismatch.tvs"]["steps"][-1]
        self.assertEqual((mismatch["diff"], mismatch["tolerance"], len(mismatch["masks"])),
                         ("c_mismatch/login.diff.png", 0, 1))
        self.assertEqual(flows["suite/d_record.tvs"]["recordings"], ["d_record/typing.webp"])
        durations = json.loads((self.root / "whole" / "durations.json").read_text())
        self.assertEqual(sorted(durations["flows"]), sorted(flows))
        self.assertAlmostEqual(durations["flows"]["suite/a_login.tvs"],
                               flows["suite/a_login.tvs"]["seconds"])

    def test_three_shards_run_every_flow_once_and_merge_into_the_whole(self):
        ran = []
        for k in (1, 2, 3):
            shard = run("--shard", f"{k}/3", "--durations", "whole/durations.json", "--out",
                        f"shard-{k}", "suite", "suite/more", cwd=self.root)
            self.assertIn(shard.returncode, (0, 1), shard.stdout + shard.stderr)
            results = json.loads((self.root / f"shard-{k}" / "results.json").read_text())
            ran += [flow["path"] for flow in results["flows"]]
        self.assertEqual(sorted(ran), sorted("suite/" + name for name in FLOWS))

        merge = run("merge", "--junit", "merged.xml", "--html", "merged", "shard-1", "shard-2",
                    "shard-3", cwd=self.root)
        self.assertEqual(merge.returncode, 1, merge.stdout + merge.stderr)
        self.assertEqual(cases(self.root / "merged.xml"), cases(self.root / "whole.xml"))
        self.assertEqual([c.get("name") for c in ElementTree.parse(self.root / "merged.xml").iter("testcase")],
                         [c.get("name") for c in ElementTree.parse(self.root / "whole.xml").iter("testcase")])
        page = (self.root / "merged" / "index.html").read_text()
        self.assertIn("4 passed, 2 failed", page)
        self.assertTrue(list((self.root / "merged" / "files").glob("*.png")))

        # One flow twice is no merge of one suite's shards; a folder without results neither.
        twice = run("merge", "--junit", "twice.xml", "shard-1", "shard-1", cwd=self.root)
        self.assertEqual(twice.returncode, 2)
        self.assertIn("ran in both shard-1 and shard-1", twice.stderr)
        missing = run("merge", "suite", cwd=self.root)
        self.assertEqual(missing.returncode, 2)
        self.assertIn("suite/results.json", missing.stderr)


if __name__ == "__main__":
    unittest.main()
