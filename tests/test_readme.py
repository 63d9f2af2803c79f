"""The README's examples run as written, and its speed figures are the measured ones."""

import re
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[1]
README = ROOT / "README.md"
RESULTS = ROOT / "bench" / "RESULTS.md"


def python_blocks():
    text = README.read_text(encoding="utf-8")
    params = []
    for match in re.finditer(r"^```python\n(.*?)^```$", text, flags=re.S | re.M):
        line = text.count("\n", 0, match.start(1)) + 1
        # Padded so that a failure names the README's own line.
        params.append(pytest.param("\n" * (line - 1) + match.group(1), id=f"line {line}"))
    return params


def section(title):
    text = README.read_text(encoding="utf-8")
    match = re.search(rf"^## {re.escape(title)}\n(.*?)(?=^## |\Z)", text, flags=re.S | re.M)
    assert match, f"no section {title!r} in the README"
    return match.group(1)


pytestmark = pytest.mark.skipif(not README.exists(), reason="needs the checkout's README")


def test_the_readme_has_examples():
    assert len(python_blocks()) >= 5


@pytest.mark.parametrize("block", python_blocks())
def test_readme_example_runs(block):
    # Each block stands alone, as a reader would paste it.
    exec(compile(block, str(README), "exec"), {"__name__": "readme_example"})


@pytest.mark.skipif(not RESULTS.exists(), reason="needs bench/RESULTS.md")
def test_speed_figures_are_the_measured_ones():
    results = RESULTS.read_text(encoding="utf-8")
    # Every figure with a decimal point, and each table row's figures in that order.
    figures = re.findall(r"\d+\.\d+", section("Speed"))
    assert figures
    missing = [f for f in figures if f not in results]
    assert not missing, f"not in bench/RESULTS.md: {missing}"
    for row in re.findall(r"^\| (.+) \|$", section("Speed"), flags=re.M):
        numbers = re.findall(r"\d+\.\d+", row)
        if len(numbers) >= 2:
            pattern = r"[^\n]*?".join(rf"\|\s*{re.escape(n)}\s*(?=\|)" for n in numbers)
            assert re.search(pattern, results), f"no row of bench/RESULTS.md reads {numbers}"
