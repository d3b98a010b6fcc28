"""The application's clock under the suite runner: on the virtual clock the countdown, the
dialer's stay and the watcher's interval pass in a fraction of their time and in their order,
a request that arrives on the server is as old on the application's clock; an exchange the
server delays still takes its real time; the same flow gives the same steps and pictures run
after run at once; the window keeps the wall clock, headless scripts do not."""
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import time
import unittest

APP = pathlib.Path(os.environ["TOLVEX_BINARY_DIR"]) / "bin" / "tolvex"
FLOWS = pathlib.Path(__file__).resolve().parents[2] / "flows"

# The watcher at two minutes: the countdown, both polls and the dialer, in that order.
TIMERS = """timeout 600
server set new_requests_per_minute 0
server set thread_interval 120
run _service-screen.tvs
expect-request 0202
expect-text txt_refresh_time 1
expect-request 0202
wait-hidden panel_circle_progress
background
expect-noti 음성홍보 통화요청 3건
expect-noti 음성홍보 통화요청 3건
foreground
wait-hidden panel_circle_progress
server add-request 01055556666 0
wait-visible R100001
scroll-until-visible R100001/txt_pass_min list_request
expect-text R100001/txt_pass_min 0
tap K1003/bt_call
expect-call 0215778899
tap bt_tab_complete
"""


class ClockTest(unittest.TestCase):
    def setUp(self):
        self.root = pathlib.Path(self.enterContext(tempfile.TemporaryDirectory()))
        # The project's own sub-flows to the service screen, beside the flows of each test.
        self.suite = self.root / "suite"
        shutil.copytree(FLOWS, self.suite, ignore=lambda _, names: [
            name for name in names if name not in ("_login.tvs", "_service-screen.tvs")])

    def run_suite(self, files, *args):
        for name, text in files.items():
            (self.suite / name).write_text(text)
        started = time.monotonic()
        run = subprocess.run([str(APP), "test", "--out", "out", *args, "suite"], cwd=self.root,
                             capture_output=True, text=True, timeout=300)
        return run, time.monotonic() - started

    def steps(self, flow):
        text = (self.root / "out" / flow / "steps.jsonl").read_text()
        return [json.loads(line) for line in text.splitlines()]

    def test_timers_pass_at_once_in_their_order(self):
        run, wall = self.run_suite({"timers.tvs": TIMERS})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        steps = self.steps("timers")
        end = {}
        for step in steps:
            end.setdefault(step["command"], []).append(step["start"] + step["seconds"])
        last = [s for s in steps if s["file"].endswith("_service-screen.tvs")][-1]
        settled = last["start"] + last["seconds"]
        # The countdown (from 10, begun as the load ended, just before the screen settled)
        # shows 1, and the refresh goes out a second later, at 0.
        shown_one = end["expect-text txt_refresh_time 1"][0]
        refreshed = end["expect-request 0202"][1]
        self.assertGreaterEqual(refreshed - shown_one, 0.9)
        self.assertLess(refreshed - shown_one, 2)
        self.assertGreaterEqual(refreshed - settled, 8.5)
        self.assertLess(refreshed - settled, 11.5)
        # The watcher's polls: one interval after the background, and one after the other.
        background = end["background"][0]
        first, second = end["expect-noti 음성홍보 통화요청 3건"]
        self.assertGreaterEqual(first - background, 118.5)
        self.assertLess(first - background, 125)
        self.assertGreaterEqual(second - first, 119)
        self.assertLess(second - first, 125)
        # The dialer keeps the application away for its three seconds.
        dialer = next(s for s in steps if s["command"] == "tap bt_tab_complete")
        self.assertGreaterEqual(dialer["seconds"], 2.9)
        self.assertLess(dialer["seconds"], 4.5)
        # Some four minutes of the application's time in a fraction of it. Upper bounds above
        # leave room for exchanges, which run in real time, on a loaded machine.
        total = steps[-1]["start"] + steps[-1]["seconds"]
        self.assertGreater(total, 250)
        self.assertLess(wall, total / 5)

    def test_a_delayed_exchange_keeps_its_real_time(self):
        flow = ("run _service-screen.tvs\nserver fault 0202 delay 2000 1\nadvance 10\n"
                "wait-hidden panel_circle_progress\n")
        run, wall = self.run_suite({"delayed.tvs": flow})
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        waited = self.steps("delayed")[-1]
        self.assertEqual(waited["command"], "wait-hidden panel_circle_progress")
        self.assertGreaterEqual(waited["seconds"], 1.95)
        self.assertGreaterEqual(wall, 2)

    def test_the_same_flow_gives_the_same_steps_and_pictures(self):
        flow = """timeout 60
server set new_requests_per_minute 0
wait-visible bt_login
screenshot login.png
run _login.tvs USER=${TOLVEX_DEMO_USER} PASSWORD=${TOLVEX_DEMO_PASSWORD}
wait-visible panel_notice/bt_ok
screenshot notice.png
tap panel_notice/bt_ok
advance 0.3
screenshot sliding.png
wait-visible panel_ads/bt_ok
screenshot ads.png
tap panel_ads/bt_ok
wait-visible bt_service_stop
expect-text txt_refresh_time 7
"""
        names = ["a", "b", "c"]
        run, _ = self.run_suite({f"{name}.tvs": flow for name in names}, "-j", "3")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

        def record(name):
            return [(pathlib.Path(s["file"]).name.replace(f"{name}.tvs", "flow"), s["line"],
                     s["command"], s["status"]) for s in self.steps(name)]

        self.assertEqual(record("a"), record("b"))
        self.assertEqual(record("a"), record("c"))
        for picture in ("login.png", "notice.png", "sliding.png", "ads.png"):
            first = (self.root / "out" / "a" / picture).read_bytes()
            for name in names[1:]:
                self.assertEqual(first, (self.root / "out" / name / picture).read_bytes(), picture)

    def test_the_window_keeps_the_wall_clock_and_headless_scripts_do_not(self):
        script = self.root / "wait.tvs"
        # Nothing toasts: the expectation waits out its time-out and fails.
        script.write_text("timeout 1.5\nexpect-toast never\n")
        long_wait = self.root / "long-wait.tvs"
        long_wait.write_text("timeout 60\nexpect-toast never\n")
        env = dict(os.environ, TOLVEX_SERVER_IP="127.0.0.1", TOLVEX_SERVER_PORT="1",
                   TOLVEX_DATA_DIR=str(self.root / "data"), TOLVEX_AUDIO="silent")

        def waited(*command, flow=script):
            started = time.monotonic()
            run = subprocess.run([*command, "--script", str(flow)], cwd=self.root, env=env,
                                 capture_output=True, text=True, timeout=120)
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn("expect-toast never", run.stderr)
            return time.monotonic() - started

        # Real time cannot pass faster than itself; a minute of the virtual clock passes in
        # far less than its wall-clock guard, the same minute.
        self.assertGreaterEqual(waited("xvfb-run", "-a", str(APP)), 1.5)
        self.assertGreaterEqual(waited(str(APP), "--headless", "--clock", "real"), 1.5)
        self.assertLess(waited(str(APP), "--headless", flow=long_wait), 30)

    def test_clock_usage_errors(self):
        for command, message in (
                ([str(APP), "--clock", "virtual"], "--clock virtual needs --headless"),
                ([str(APP), "--headless", "--clock", "fast"], "--clock expects virtual or real"),
                ([str(APP), "test", "--clock", "fast", "flows"], "--clock expects virtual or real")):
            run = subprocess.run(command, cwd=self.root, capture_output=True, text=True,
                                 timeout=60)
            self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
            self.assertIn(message, run.stderr)


if __name__ == "__main__":
    unittest.main()
