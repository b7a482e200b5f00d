#!/usr/bin/env python3
"""The layer check on small made-up trees: what it must flag and what it must let through."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402

CMAKE = {
    "engine/CMakeLists.txt": "set(GUMLAB_ENGINE_LAYERS core platform render)\n",
    "game/CMakeLists.txt": "set(GUMLAB_GAME_LAYERS\n  core links ui)\n",
}


class CheckLayersTest(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as d:
            root = pathlib.Path(d)
            for name, text in {**CMAKE, **files}.items():
                path = root / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            return check_layers.check(root)

    def test_includes_that_point_down_or_sideways_pass(self):
        self.assertEqual(
            self.check(
                {
                    "engine/render/mesh.cpp": '#include "engine/render/mesh.h"\n#include "engine/core/object.h"\n'
                    "#include <SDL.h>\n#include <unistd.h>\n",
                    "sdk/ads.cpp": '#include "engine/platform/input.h"\n#include <vector>\n',
                    "game/ui/hud.cpp": '#include "game/links/gum.h"\n#include "sdk/ads.h"\n',
                    "app/main.cpp": '#include "game/ui/hud.h"\n',
                }
            ),
            [],
        )

    def test_an_include_from_above_is_flagged_with_file_and_line(self):
        cases = [
            ("game/core/main.cpp", '#include "game/ui/hud.h"', "game_core includes game/ui/hud.h of game_ui"),
            ("game/links/gum.h", '#include "app/modules.h"', "game_links includes app/modules.h of app"),
            ("engine/core/x.cpp", '#include "engine/render/mesh.h"', "of engine_render"),
            ("engine/render/x.cpp", '#include "sdk/ads.h"', "engine_render includes sdk/ads.h of sdk"),
            ("sdk/ads.cpp", '#include "game/core/level.h"', "sdk includes game/core/level.h"),
        ]
        for path, line, message in cases:
            with self.subTest(path=path, line=line):
                problems = self.check({path: "// header comment\n" + line + "\n"})
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith(path + ":2: "), problems[0])
                self.assertIn(message, problems[0])

    def test_platform_headers_are_flagged_in_game_and_sdk_only(self):
        for header in ["SDL.h", "SDL2/SDL.h", "epoxy/gl.h", "GL/gl.h", "AL/al.h", "btBulletDynamicsCommon.h",
                       "BulletCollision/btX.h", "unistd.h", "fcntl.h", "sys/stat.h", "dirent.h", "pthread.h"]:
            for path in ["game/ui/x.cpp", "sdk/x.cpp"]:
                with self.subTest(header=header, path=path):
                    problems = self.check({path: f"#include <{header}>\n"})
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn("platform header " + header, problems[0])
        self.assertEqual(self.check({"game/ui/x.cpp": "#include <cstdio>\n#include <fmt/format.h>\n"}), [])

    def test_commented_out_includes_are_ignored(self):
        text = '// #include "game/ui/hud.h"\n/*\n#include "game/ui/hud.h"\n*/\n#include "game/core/a.h"\n'
        self.assertEqual(self.check({"game/core/x.cpp": text}), [])

    def test_a_library_linking_one_above_it_is_flagged(self):
        problems = self.check(
            {
                "game/core/CMakeLists.txt": "gumlab_module(game_core DEPS engine_core sdk game_ui)\n",
                "game/ui/CMakeLists.txt": "gumlab_module(game_ui DEPS game_core game_links engine_render)\n",
                "engine/core/CMakeLists.txt": "gumlab_module(engine_core DEPS glm::glm)\n",
            }
        )
        self.assertEqual(problems, ["game/core/CMakeLists.txt: game_core links game_ui, which sits above it"])

    def test_a_folder_outside_the_declared_order_is_flagged(self):
        problems = self.check({"game/golems/golem.cpp": '#include "game/core/a.h"\n'})
        self.assertEqual(problems, ["game/golems/golem.cpp: lies in no declared library"])


if __name__ == "__main__":
    unittest.main()
