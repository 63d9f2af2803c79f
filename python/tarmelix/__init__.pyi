from ._tarmelix import (
    MAX_DEFINITIONS as MAX_DEFINITIONS,
    MAX_SCHEMA_DEPTH as MAX_SCHEMA_DEPTH,
    MAX_SCHEMA_NODES as MAX_SCHEMA_NODES,
    ErrorDetails as ErrorDetails,
    ValidationError as ValidationError,
    Validator as Validator,
    anything as anything,
    complement as complement,
    intersection as intersection,
    nothing as nothing,
    recursive as recursive,
    union as union,
)

__all__ = [
    "ValidationError",
    "Validator",
    "union",
    "intersection",
    "complement",
    "recursive",
    "anything",
    "nothing",
    "MAX_SCHEMA_DEPTH",
    "MAX_DEFINITIONS",
    "MAX_SCHEMA_NODES",
]
