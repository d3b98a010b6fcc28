"""bin/tolvex test --check and what the runner hands every application: every fault of a
suite named before any flow runs (a typing mistake in a layout name, an ambiguous path, a
server line the server would refuse, in different flows and a sub-flow), tags anywhere in
a flow's leading comments, and the dialer's options."""
import pathlib
import unittest

import runner_test

FLOWS = pathlib.Path(__file__).resolve().parents[2] / "flows"


class CheckTest(unittest.TestCase):
    # The runner's own tests' fixture: a fresh folder with a suite in it, and the runner.
    setUp = runner_test.RunnerTest.setUp
    flows = runner_test.RunnerTest.flows
    run_tests = runner_test.RunnerTest.run_tests

    def test_every_fault_of_a_suite_is_named_before_any_flow_runs(self):
        self.flows({"a_typo.tvs": "wait-visble bt_login\ntap bt_logn\n",
                    "b_ambiguous.tvs": "wait-visible bt_login\ntap bt_ok\n",
                    "c_server.tvs": "run _server.tvs KEY=K1003\n",
                    "_server.tvs": "server complete ${KEY}\nserver set money 1 2\n",
                    "d_fine.tvs": "wait-visible bt_login\n"})
        for check in (["--check"], []):
            run = self.run_tests(*check, "--out", "out", "suite")
            self.assertEqual(run.returncode, 2, run.stderr)
            for fault in ("suite/a_typo.tvs line 1: unknown command \"wait-visble\" (did you "
                          "mean wait-visible?)",
                          "suite/a_typo.tvs line 2: tap bt_logn: no node named bt_logn in the "
                          "scene (did you mean bt_login?)",
                          "suite/b_ambiguous.tvs line 2: tap bt_ok: 3 nodes bt_ok in the scene: "
                          "panel_ads/bt_ok, panel_notice/bt_ok, panel_popup_msg/bt_ok",
                          "suite/c_server.tvs line 1: run _server.tvs KEY=K1003: suite/_server.tvs "
                          "line 2: server set takes FIELD VALUE [--user ID], not 3 arguments",
                          "4 faults in 4 flows; none ran"):
                self.assertIn(fault, run.stderr)
            self.assertFalse((self.root / "out").exists())

    def test_a_suite_without_faults_checks_and_runs_nothing(self):
        self.flows({"a.tvs": "wait-visible bt_login\nserver add-request 01012345678 3 --user demo\n"})
        run = self.run_tests("--check", "--out", "out", "suite")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("1 flow checked: no fault", run.stdout)
        self.assertFalse((self.root / "out").exists())

    def test_tags_stand_anywhere_in_the_leading_comments_in_any_case(self):
        self.flows({"a.tvs": "# Logging in.\n#\n# Tags: Smoke, demo\nwait-visible bt_login\n",
                    "b.tvs": "wait-visible bt_login\n# tags: smoke\n"})
        run = self.run_tests("--check", "--tags", "smoke", "suite")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("1 flow checked", run.stdout)

    def test_the_dialers_options_reach_every_application(self):
        self.flows({"call.tvs": "timeout 20\nserver set new_requests_per_minute 0\n"
                    f"run {FLOWS / '_service-screen.tvs'}\ntap K1003/bt_call\n"
                    "expect-call 0215778899\n"})
        run = self.run_tests("--call-fails", "--out", "out", "suite")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("call-failed: 0215778899", (self.root / "out" / "call" / "tolvex.log").read_text())


if __name__ == "__main__":
    unittest.main()
