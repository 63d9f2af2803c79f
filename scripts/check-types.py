"""Checks the shipped type stubs with the interpreter that runs it, which must
have tarmelix and mypy installed (scripts/test.sh runs it in every venv):

- stubtest finds the stubs true to the compiled module;
- tests/typecheck/usage.py passes `mypy --strict`, and runs;
- mypy reports every misuse in tests/typecheck/misuse.py with the code written
  after it (`# expect: CODE`), and nothing else.
"""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = os.path.join(ROOT, "tests", "typecheck")
USAGE = os.path.join(CASES, "usage.py")
MISUSE = os.path.join(CASES, "misuse.py")
EXPECT = re.compile(r"#\s*expect:\s*([\w-]+(?:\s*,\s*[\w-]+)*)\s*$")
REPORTED = re.compile(r"^(?P<file>[^:]+):(?P<line>\d+): error: .*\[(?P<code>[\w-]+)\]$")


def run(*args: str, cwd: str) -> subprocess.CompletedProcess[str]:
    # From a folder of its own, so the checkout's sources never stand in for
    # the installed package.
    return subprocess.run([sys.executable, *args], cwd=cwd, capture_output=True, text=True)


def expected_errors() -> set[tuple[int, str]]:
    expected = set()
    with open(MISUSE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            match = EXPECT.search(line)
            if match:
                expected.update((number, code.strip()) for code in match.group(1).split(","))
    return expected


def shipped_files() -> list[str]:
    import tarmelix

    where = os.path.dirname(tarmelix.__file__)
    wanted = ["py.typed", "__init__.pyi", "_tarmelix.pyi"]
    return [f"{name} is not installed beside {tarmelix.__file__}"
            for name in wanted if not os.path.exists(os.path.join(where, name))]


def main() -> int:
    version = "%d.%d" % sys.version_info[:2]
    failures = shipped_files()
    with tempfile.TemporaryDirectory() as work:
        mypy = ["-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull]

        stubtest = run("-m", "mypy.stubtest", "tarmelix", cwd=work)
        if stubtest.returncode != 0:
            failures.append("stubtest:\n" + stubtest.stdout + stubtest.stderr)

        usage = run(*mypy, USAGE, cwd=work)
        if usage.returncode != 0:
            failures.append("mypy --strict on usage.py:\n" + usage.stdout + usage.stderr)
        ran = run(USAGE, cwd=work)
        if ran.returncode != 0:
            failures.append("usage.py does not run:\n" + ran.stdout + ran.stderr)

        misuse = run(*mypy, MISUSE, cwd=work)
        reported = set()
        for line in misuse.stdout.splitlines():
            match = REPORTED.match(line)
            if match and os.path.samefile(os.path.join(work, match["file"]), MISUSE):
                reported.add((int(match["line"]), match["code"]))
        expected = expected_errors()
        if misuse.returncode != 1 or reported != expected:
            missed = sorted(expected - reported)
            extra = sorted(reported - expected)
            failures.append(
                "mypy on misuse.py: not reported %s, reported beyond the expected %s\n%s%s"
                % (missed, extra, misuse.stdout, misuse.stderr)
            )

    if failures:
        for failure in failures:
            print(f"Python {version}: {failure}", file=sys.stderr)
        return 1
    print(f"Python {version}: stubtest, mypy --strict on usage.py and the {len(expected)} misuses pass")
    return 0


if __name__ == "__main__":
    sys.exit(main())
