"""tools/check-includes: the repository keeps its rules, and a wrong include is named."""
import importlib.machinery
import importlib.util
import os
import pathlib
import tempfile
import unittest

ROOT = pathlib.Path(os.environ["TOLVEX_SOURCE_DIR"])


def load_tool():
    loader = importlib.machinery.SourceFileLoader("check_includes", str(ROOT / "tools/check-includes"))
    found = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


class CheckIncludesTest(unittest.TestCase):
    tool = load_tool()

    def tree(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for name, text in files.items():
            path = pathlib.Path(folder.name) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return pathlib.Path(folder.name)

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
                self.assertEqual(self.tool.check(self.tree({name: text})), [fault])

    def test_allowed_and_foreign_includes_pass(self):
        root = self.tree({
            "platform/engine/loop/UiEngine.cpp": '#include "platform/engine/scene/Scene.h"\n'
                                                 '#include "platform/log/PlatformLog.h"\n',
            "platform/desktop/window/DesktopLoop.cpp": '#include "platform/desktop/script/Script.h"\n'
                                                       '#include "platform/engine/loop/UiEngine.h"\n',
        })
        self.assertEqual(self.tool.check(root), [])


if __name__ == "__main__":
    unittest.main()
