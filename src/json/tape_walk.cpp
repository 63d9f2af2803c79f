#include "json/tape_walk.h"

#include "json/json_walk_impl.h"

namespace tarmelix::json {

bool walk_on_tape(const SchemaNode& node, SimdTapeView value, const WalkContext& ctx) {
  return walk_impl::walk(node, value, ctx);
}

py::Ref tape_to_python_by_levels(SimdTapeView value) { return walk_impl::to_python(value); }

}  // namespace tarmelix::json
