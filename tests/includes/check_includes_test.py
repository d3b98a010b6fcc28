"""tools/check-includes: the repository keeps its rules, and a wrong include is named."""
import importlib.machinery
import os
import pathlib
import subprocess
import sys
import tempfile
import types
import unittest

ROOT = pathlib.Path(os.environ["TOLVEX_SOURCE_DIR"])


def load_tool():
    loader = importlib.machinery.SourceFileLoader("check_includes", str(ROOT / "tools/check-includes"))
    module = types.ModuleType(loader.name)
    module.__file__ = loader.path
    loader.exec_module(module)
    return module


class CheckIncludesTest(unittest.TestCase):
    tool = load_tool()

    def tree(self, files, order=None):
        """A scratch tree with the files, and a root CMakeLists.txt and README.md that list
        the folders in the given order (the repository's own by default)."""
        order = self.tool.folder_order(ROOT) if order is None else order
        listed = "".join(f"  {folder}\n" for folder in order)
        table = "".join(f"| `{folder}/` | x |\n" for folder in order)
        files = {"CMakeLists.txt": f"set(TOLVEX_FOLDERS\n{listed})\n",
                 "README.md": f"# T\n\n## Folders\n\n| folder | holds |\n|---|---|\n{table}\n"
                              "## Next\n\n| `util/` | not the folder table |\n",
                 **files}
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for name, text in files.items():
            path = pathlib.Path(folder.name) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return pathlib.Path(folder.name)

    def check(self, files, **options):
        return self.tool.check(self.tree(files, **options), exceptions={})

    def test_the_repository_keeps_its_rules(self):
        self.assertEqual(self.tool.check(ROOT), [])

    def test_faults_name_the_file_line_and_include(self):
        cases = [
            ("platform/engine/scene/Node.cpp", '#include "platform/engine/scene/Node.h"\n'
             '#include "platform/engine/loop/UiEngine.h"\n',
             'platform/engine/scene/Node.cpp:2: "platform/engine/loop/UiEngine.h" '
             "(scene may not include loop)"),
            ("platform/desktop/script/Script.cpp", '  #  include "platform/desktop/window/Overlay.h"\n',
             'platform/desktop/script/Script.cpp:1: "platform/desktop/window/Overlay.h" '
             "(script may not include window)"),
            ("platform/engine/Loose.h", "", "platform/engine/Loose.h: not in a sub-folder of platform/engine"),
            ("platform/engine/widgets/Dial.h", "", "platform/engine/widgets/Dial.h: sub-folder widgets has no rule"),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name):
                self.assertEqual(self.check({name: text}), [fault])

    def test_an_include_up_the_order_is_named_by_file_and_line(self):
        cases = [
            ("util/Text.cpp", '#include "util/Text.h"\n#include "protocol/ServerEnv.h"\n',
             'util/Text.cpp:2: "protocol/ServerEnv.h" (util may not include protocol, which '
             "comes after it in TOLVEX_FOLDERS)"),
            # The longest listed folder owns a path: platform/log is low, platform/desktop high.
            ("platform/log/Log.h", '#include "platform/desktop/window/Overlay.h"\n',
             'platform/log/Log.h:1: "platform/desktop/window/Overlay.h" (platform/log may not '
             "include platform/desktop, which comes after it in TOLVEX_FOLDERS)"),
            ("net/Socket.cpp", "// none\n\n  # include \"work/SharedState.h\"\n",
             'net/Socket.cpp:3: "work/SharedState.h" (net may not include work, which comes '
             "after it in TOLVEX_FOLDERS)"),
            ("platform/widgets/Dial.cpp", "", "platform/widgets/Dial.cpp: in no folder of "
             "TOLVEX_FOLDERS (CMakeLists.txt)"),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name):
                self.assertEqual(self.check({name: text}), [fault])

    def test_the_command_prints_the_fault_and_fails(self):
        root = self.tree({"crypto/Aes.cpp": '#include "screen/Tolvex.h"\n'})
        run = subprocess.run([sys.executable, str(ROOT / "tools/check-includes"), str(root)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn('crypto/Aes.cpp:1: "screen/Tolvex.h" (crypto may not include screen',
                      run.stdout)

    def test_an_exception_lets_its_include_through_and_is_named_when_stale(self):
        files = {"platform/desktop/script/Log.cpp": '#include "devserver/ControlClient.h"\n'}
        exception = {("platform/desktop/script/Log.cpp", "devserver/ControlClient.h"): "later"}
        self.assertEqual(self.tool.check(self.tree(files), exceptions=exception), [])
        self.assertEqual(self.tool.check(self.tree({}), exceptions=exception),
                         ['platform/desktop/script/Log.cpp: the exception for '
                          '"devserver/ControlClient.h" is no longer needed'])
        self.assertEqual(len(self.tool.check(self.tree(files), exceptions={})), 1)
        # An exception covers its header only, not the folder it lies in.
        files["platform/desktop/script/Log.cpp"] += '#include "devserver/DevServer.h"\n'
        self.assertEqual(self.tool.check(self.tree(files), exceptions=exception),
                         ['platform/desktop/script/Log.cpp:2: "devserver/DevServer.h" '
                          "(platform/desktop may not include devserver, which comes after it in "
                          "TOLVEX_FOLDERS)"])

    def test_the_readme_table_follows_the_list(self):
        root = self.tree({}, order=["util", "net", "work"])
        readme = root / "README.md"
        readme.write_text(readme.read_text().replace("| `util/` | x |\n| `net/` | x |\n",
                                                     "| `net/` | x |\n| `util/`, `net/` | x |\n"))
        self.assertEqual(self.tool.check(root, exceptions={}),
                         ["README.md:8: `util/` stands after `net/`, against the order of "
                          "TOLVEX_FOLDERS"])
        readme.write_text("# T\n\n## Folders\n\n| `util/` | x |\n| `work/` | x |\n")
        self.assertEqual(self.tool.check(root, exceptions={}),
                         ["README.md: the folder table lacks `net/`"])

    def test_without_the_list_nothing_is_checked_but_that(self):
        root = self.tree({})
        (root / "CMakeLists.txt").write_text("project(x)\n")
        self.assertEqual(self.tool.check(root), ["CMakeLists.txt: no set(TOLVEX_FOLDERS ...) list"])

    def test_allowed_and_foreign_includes_pass(self):
        root = self.tree({
            "platform/engine/loop/UiEngine.cpp": '#include "platform/engine/scene/Scene.h"\n'
                                                 '#include "platform/log/PlatformLog.h"\n',
            "platform/desktop/window/DesktopLoop.cpp": '#include "platform/desktop/script/Script.h"\n'
                                                       '#include "platform/engine/loop/UiEngine.h"\n',
            "util/Text.cpp": '#include "platform/log/PlatformLog.h"\n#include "Local.h"\n',
            "tests/util/TextTest.cpp": '#include "util/Text.h"\n#include "tools/x/Y.h"\n',
        })
        self.assertEqual(self.tool.check(root, exceptions={}), [])


if __name__ == "__main__":
    unittest.main()
