"""Work a spawned process runs for test_error_pickle: importable by name there."""

from tarmelix import Validator


def validate_items(items):
    Validator(list[{"a": int}]).validate(items)
