"""ValidationError through pickle, copy and a process boundary."""

import copy
import multiprocessing
import os
import pickle
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor

import pytest

import error_worker
from tarmelix import ValidationError, Validator
from tarmelix import _tarmelix as m

ITEMS = [{"a": "x"}, {"a": 1}, {}]


def raised(schema, value):
    with pytest.raises(ValidationError) as info:
        Validator(schema).validate(value)
    return info.value


def view(e):
    return (type(e), e.args, e.code, e.path, e.expected, e.value, e.message, e.errors)


@pytest.fixture
def error():
    e = raised(list[{"a": int}], ITEMS)
    e.add_note("seen in a worker")
    return e


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_pickle_round_trip(error, protocol):
    back = pickle.loads(pickle.dumps(error, protocol))
    assert view(back) == view(error)
    assert back.__notes__ == ["seen in a worker"]
    assert str(back) == str(error)


@pytest.mark.parametrize("duplicate", [copy.copy, copy.deepcopy])
def test_copies_keep_type_and_attributes(error, duplicate):
    twin = duplicate(error)
    assert twin is not error
    assert view(twin) == view(error)


def test_the_type_keeps_its_name_and_the_restorer_stays_private():
    assert (ValidationError.__module__, ValidationError.__qualname__) == (
        "_tarmelix", "ValidationError")
    restore = m._restore_validation_error
    assert (restore.__module__, restore.__name__) == ("tarmelix._tarmelix",
                                                     "_restore_validation_error")
    assert restore.__name__ not in m.__all__


class Refined(ValidationError):
    pass


def test_a_subclass_pickles_as_itself():
    e = Refined("message", 2)
    e.code = "custom"
    back = pickle.loads(pickle.dumps(e))
    assert (type(back), back.args, back.code) == (Refined, ("message", 2), "custom")


def child_env():
    return {**os.environ, "PYTHONPATH": os.pathsep.join(sys.path)}


def test_loads_where_tarmelix_was_never_imported(error):
    script = (
        "import pickle, sys\n"
        "assert not any(name.startswith('tarmelix') for name in sys.modules)\n"
        "e = pickle.loads(sys.stdin.buffer.read())\n"
        "t = type(e)\n"
        "print(repr((t.__module__, t.__qualname__, t is sys.modules['tarmelix'].ValidationError,"
        " str(e), e.args, e.code, e.path, e.expected, e.value, e.message, e.errors,"
        " e.__notes__)))\n"
    )
    done = subprocess.run([sys.executable, "-c", script], input=pickle.dumps(error),
                          capture_output=True, timeout=60, env=child_env())
    assert done.returncode == 0, done.stderr.decode()[-2000:]
    expected = ("_tarmelix", "ValidationError", True, str(error), error.args, error.code,
                error.path, error.expected, error.value, error.message, error.errors,
                ["seen in a worker"])
    assert done.stdout.decode() == repr(expected) + "\n"


def test_a_spawned_workers_error_is_caught_in_the_parent(error):
    context = multiprocessing.get_context("spawn")
    with ProcessPoolExecutor(1, mp_context=context) as pool:
        future = pool.submit(error_worker.validate_items, ITEMS)
        with pytest.raises(ValidationError) as info:
            future.result(timeout=120)
    assert view(info.value) == view(error)
    assert len(info.value.errors) == 2
