"""Misuses mypy must report, each with the code written after it on its line
(scripts/check-types.py compares them). Never run."""

import tarmelix
from tarmelix import ValidationError, Validator

v = Validator(int)
Validator()  # expect: call-arg
v.check(3)  # expect: attr-defined
v.validate(3, fail_fast=1)  # expect: arg-type
v.validate(3, fail_fast="yes")  # expect: arg-type
v.validate_json(3)  # expect: arg-type
v.is_valid(3, 4)  # expect: call-arg
text: str = v.ensure(3)  # expect: assignment
tarmelix.MAX_SCHEMA_DEPTH = 3  # expect: misc


def valid(value: object) -> str:
    return v.is_valid(value)  # expect: return-value


def where(error: ValidationError) -> list[str]:
    return error.path  # expect: return-value


def first_code(error: ValidationError) -> int:
    return error.errors[0]["code"]  # expect: return-value


class Mine(Validator):  # expect: misc
    pass
