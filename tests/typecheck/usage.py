"""A typed program using every part of the interface: mypy --strict passes it,
and it runs (scripts/check-types.py does both)."""

import copy
from typing import Annotated, Any, Literal, TypedDict

import tarmelix
from tarmelix import ValidationError, Validator


class User(TypedDict):
    name: str
    tags: list[str]


def first_problem(error: ValidationError) -> tuple[str, tuple[str | int, ...]]:
    return error.code, error.path


def messages(error: ValidationError) -> list[str]:
    return [item["message"] for item in error.errors]


def main() -> None:
    users = Validator(list[User])
    checked: list[User] = users.ensure([{"name": "ada", "tags": []}])
    assert users.is_valid(checked)
    users.validate(checked, fail_fast=True)
    users.validate_json(b'[{"name": "ada", "tags": ["x"]}]')
    loaded: Any = users.load('[{"name": "bob", "tags": []}]')
    assert loaded[0]["name"] == "bob"
    assert not users.is_valid_json("[1]")

    try:
        users.validate([{"name": 3, "tags": []}])
    except ValidationError as error:
        assert first_problem(error) == ("string_type", (0, "name"))
        assert error.expected == "str" and error.value == "3"
        assert messages(error) == [error.message]

    small = Validator(Annotated[int, lambda n: n < 10])
    assert 3 in small and 30 not in small
    either: Validator = Validator(int) | str
    assert either.is_equivalent(int | str)
    assert Validator(bool).is_subtype_of(either)
    assert not either.is_empty()
    assert tarmelix.intersection(int, str).is_empty()
    assert tarmelix.complement(int).is_valid("x")
    assert tarmelix.union(Literal["a"], Literal["b"]).is_valid("b")
    tree = tarmelix.recursive(lambda self: {"value": int, "children": [self]})
    assert tree.is_valid({"value": 1, "children": [{"value": 2, "children": []}]})
    record = Validator({"id": int})
    assert record.open().is_valid({"id": 1, "more": 2})
    assert not record.open().close().is_valid({"id": 1, "more": 2})
    assert record.simplify() == record
    assert hash(copy.copy(record)) == hash(copy.deepcopy(record))
    assert tarmelix.anything.is_valid(object()) and not tarmelix.nothing.is_valid(None)
    depth: int = tarmelix.MAX_SCHEMA_DEPTH
    assert depth > 0 and tarmelix.MAX_DEFINITIONS > 0 and tarmelix.MAX_SCHEMA_NODES > 0


if __name__ == "__main__":
    main()
