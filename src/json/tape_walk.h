// The JSON walk (json_walk_impl.h) over the SIMD parser's tape: its one
// instance for SimdTapeView, so the view (json/simd_tape.h) includes no walk.
#pragma once

#include "check/walk_context.h"
#include "json/simd_tape.h"
#include "py/ref.h"

namespace tarmelix::json {

// Whether the value is a member of the node; always CheckOnly, as walk_json
// (json/json_walk.h). Throws UnknownTapeType at a word of a type the view
// does not know, leaving the walk midway.
bool walk_on_tape(const SchemaNode& node, SimdTapeView value, const WalkContext& ctx);

// The value as a new Python object made one level at a time, each level
// checking the native stack (a short one throws py::StackExhausted); null
// with the error set. For where the tape builder's stack reserve is not left.
py::Ref tape_to_python_by_levels(SimdTapeView value);

}  // namespace tarmelix::json
