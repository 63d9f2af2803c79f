"""A build that cannot find a system library says which one, and the Debian
package that provides it (an sdist installed on a bare machine stops here)."""

import os
import shutil
import stat
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[1]


def find_cmake():
    # The venvs the scripts make hold cmake beside the interpreter.
    beside = Path(sys.executable).with_name("cmake")
    return str(beside) if beside.exists() else shutil.which("cmake")


CMAKE = find_cmake()
PKG_CONFIG = shutil.which("pkg-config")

pytestmark = pytest.mark.skipif(
    CMAKE is None or PKG_CONFIG is None or not (ROOT / "CMakeLists.txt").exists(),
    reason="needs cmake, pkg-config and the project's sources",
)


def pkg_config_without(tmp_path, module):
    """A pkg-config that knows every module but `module`."""
    wrapper = tmp_path / "pkg-config"
    wrapper.write_text(
        "#!/bin/sh\n"
        f'for a in "$@"; do case "$a" in {module}*) exit 1;; esac; done\n'
        f'exec {PKG_CONFIG} "$@"\n'
    )
    wrapper.chmod(wrapper.stat().st_mode | stat.S_IXUSR)
    return str(wrapper)


@pytest.mark.parametrize(
    "hidden, defines, names",
    [
        ("re2", [], ["RE2 was not found", "apt-get install libre2-dev"]),
        (None, ["-DPKG_CONFIG_EXECUTABLE=/nonexistent/pkg-config"],
         ["pkg-config was not found", "apt-get install pkg-config"]),
        (None, ["-DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON"],
         ["Boost.JSON 1.75 or newer was not found", "apt-get install libboost-json-dev"]),
        ("simdjson", ["-DCMAKE_DISABLE_FIND_PACKAGE_simdjson=ON"],
         ["simdjson was not found", "apt-get install libsimdjson-dev"]),
        (None, ["-DTARMELIX_CPP_TESTS=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"],
         ["GoogleTest, for the C++ model tests, was not found", "apt-get install libgtest-dev"]),
    ],
)
def test_a_missing_library_is_named_with_its_debian_package(tmp_path, hidden, defines, names):
    env = dict(os.environ, PKG_CONFIG=pkg_config_without(tmp_path, hidden) if hidden else PKG_CONFIG)
    done = subprocess.run(
        [CMAKE, "-S", str(ROOT), "-B", str(tmp_path / "build"), f"-DPython_EXECUTABLE={sys.executable}",
         *defines],
        env=env, capture_output=True, text=True, timeout=300,
    )
    assert done.returncode != 0
    # CMake wraps a message's lines; the words are what count.
    text = " ".join(done.stderr.split())
    for name in names:
        assert name in text, done.stderr
    assert "other systems" in text
