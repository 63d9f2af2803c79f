"""Memory per validator: what a validator holds once it has been used on both roads.

For each shape, N validators of it are made, each from its own annotation (same size,
distinct literal texts and record classes, made before the first reading), and each is
used once on a Python member and once on the same member's JSON text: tarmelix
`Validator(T)` with `is_valid` and `is_valid_json`; pydantic `TypeAdapter(T)` with
`validate_python(x, strict=True)` and `validate_json`; msgspec `msgspec.json.Decoder(T)`
(kept, as the validator is) with `msgspec.convert(x, T, strict=True)` and `decode`. Each
shape and contender runs in a fresh interpreter, after one validator of the shape made
and used there (imports, caches), and the figure is the growth of resident memory
(/proc/self/statm) over the N, divided by N. N is a thousand for the small shapes and
fewer for the large literal sets, so that every contender's growth spans hundreds of pages:
with a hundred validators of a few KB, a page more or less moves the figure by 40 bytes
a validator, and the peers' figures by as much.

For tarmelix, also the plan a first use builds: the heap (glibc mallinfo2: in-use bytes,
mapped blocks included) after the uses minus the heap after the N validators were made,
divided by N, and for the literal sets by the number of literals (the target: at most 64
bytes a literal).

Prints, per shape, KB per validator of each contender and tarmelix / peer (at most 1
against pydantic is the target). Run with shape names (substrings) to measure only those.
"""

import ctypes
import gc
import json
import os
import subprocess
import sys
from typing import Literal, TypedDict, Union

PAGE = os.sysconf("SC_PAGE_SIZE")
PLAN_TARGET = 64  # bytes a literal beyond the tree


def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * PAGE


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks",
                 "uordblks", "fordblks", "keepcost")]


_libc = ctypes.CDLL(None)
_libc.mallinfo2.restype = MallInfo2


def heap():
    info = _libc.mallinfo2()
    return info.uordblks + info.hblkhd


# Each shape: (annotation made for validator k, a member of it, literals in its set or 0).
def literal_strs(count):
    def make(k):
        texts = tuple(f"c{k:03d}_{i:04d}" for i in range(count))
        return Literal[texts], texts[count // 2]
    return make


def literal_ints(count, step):
    def make(k):
        values = tuple(k * 10**12 + step * i for i in range(count))
        return Literal[values], values[count // 2]
    return make


def records_with_tags(k):
    tag = Literal[tuple(f"t{k:03d}_{i}" for i in range(4))]
    row = TypedDict(f"Row{k}", {"id": int, "name": str, "score": float, "tags": list[tag]})
    value = [{"id": i, "name": f"n{i}", "score": 0.5, "tags": [f"t{k:03d}_{i % 4}"]}
             for i in range(3)]
    return list[row], value


def tagged_union(k):
    a = TypedDict(f"A{k}", {"kind": Literal[f"a{k}"], "x": int})
    b = TypedDict(f"B{k}", {"kind": Literal[f"b{k}"], "y": str, "z": float})
    c = TypedDict(f"C{k}", {"kind": Literal[f"c{k}"], "items": list[int]})
    return Union[a, b, c], {"kind": f"b{k}", "y": "q", "z": 1.5}


def wide_record(k):
    kinds = [int, str, float, bool, list[int]]
    samples = [1, "s", 1.5, True, [1, 2]]
    fields = {f"field_{i:02d}": kinds[i % 5] for i in range(30)}
    value = {f"field_{i:02d}": samples[i % 5] for i in range(30)}
    return TypedDict(f"Wide{k}", fields), value


# (name, maker, literals in its set or 0, N: validators made)
SHAPES = [
    ("Literal of 4 strs", literal_strs(4), 4, 1000),
    ("Literal of 20 strs", literal_strs(20), 20, 1000),
    ("Literal of 250 strs", literal_strs(250), 250, 200),
    ("Literal of 3000 strs", literal_strs(3000), 3000, 100),
    ("Literal of 250 ints", literal_ints(250, 7), 250, 200),
    ("Literal of 250 sparse ints", literal_ints(250, 1_000_003), 250, 200),
    ("list of records, a 4-text Literal list field", records_with_tags, 0, 1000),
    ("tagged union of 3 records", tagged_union, 0, 1000),
    ("30-field TypedDict", wide_record, 0, 1000),
]
CONTENDERS = ["tarmelix", "pydantic", "msgspec"]


def make_user(contender, spec, value):
    """A validator of `spec` and its use on both roads; None where the peer refuses it."""
    text = json.dumps(value).encode()
    if contender == "tarmelix":
        from tarmelix import Validator

        v = Validator(spec)

        def use():
            assert v.is_valid(value) and v.is_valid_json(text)
        return v, use
    if contender == "pydantic":
        from pydantic import TypeAdapter

        adapter = TypeAdapter(spec)

        def use():
            adapter.validate_python(value, strict=True)
            adapter.validate_json(text)
        return adapter, use
    import msgspec

    try:
        decoder = msgspec.json.Decoder(spec)
        msgspec.convert(value, spec, strict=True)
    except (TypeError, msgspec.ValidationError):
        return None

    def use():
        msgspec.convert(value, spec, strict=True)
        decoder.decode(text)
    return decoder, use


def measure(shape, contender):
    """In this interpreter: bytes a validator, and for tarmelix the plan's heap bytes."""
    make, n = next((m, count) for name, m, _, count in SHAPES if name == shape)
    warm = make(n)
    first = make_user(contender, *warm)
    if first is None:
        return None
    first[1]()
    specs = [make(k) for k in range(n)]
    gc.collect()
    rss0, heap0 = resident(), heap()
    users = [make_user(contender, spec, value) for spec, value in specs]
    gc.collect()
    heap_built = heap()
    for _, use in users:
        use()
    gc.collect()
    rss1, heap1 = resident(), heap()
    return {"per_validator": (rss1 - rss0) / n, "plan": (heap1 - heap_built) / n,
            "heap_per_validator": (heap1 - heap0) / n}


def run_fresh(shape, contender):
    out = subprocess.run([sys.executable, __file__, "--one", shape, contender],
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def main(selected):
    print("resident KB per validator after one use on each road, N validators a shape, "
          "each shape and contender in a fresh interpreter")
    for name, _, literals, n in SHAPES:
        if selected and not any(s in name for s in selected):
            continue
        found = {c: run_fresh(name, c) for c in CONTENDERS}
        ours = found["tarmelix"]
        print(f"{name} (N = {n}):")
        for contender in CONTENDERS:
            r = found[contender]
            if r is None:
                print(f"  {contender:<10} -")
                continue
            line = f"  {contender:<10} {r['per_validator'] / 1024:9.1f} KB"
            if contender == "tarmelix":
                line += (f"  (heap {r['heap_per_validator'] / 1024:.1f} KB, "
                         f"plan {r['plan'] / 1024:.1f} KB)")
            else:
                ratio = ours["per_validator"] / r["per_validator"] if r["per_validator"] > 0 else 0
                line += f"  tarmelix / {contender} {ratio:.2f}"
            print(line)
        if literals:
            print(f"  plan bytes a literal {ours['plan'] / literals:9.1f}  (target {PLAN_TARGET})")


if __name__ == "__main__":
    if sys.argv[1:2] == ["--one"]:
        print(json.dumps(measure(sys.argv[2], sys.argv[3])))
    else:
        main(sys.argv[1:])
