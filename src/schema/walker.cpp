#include "schema/walker.h"

#include <algorithm>

namespace tarmelix::schema {

uint32_t number_nodes(SchemaNode& root, DefinitionTable& definitions) {
  uint32_t next = 0;
  // The members of a union of literals alone, visited right after it, are
  // left without a slot: the union's own literal set decides them, so the
  // plan keeps no facts of theirs (a plan entry each would cost more than
  // the set's whole share of a literal).
  size_t unnumbered = 0;
  // The trees are the caller's to change; the walker hands out const views.
  auto number = [&](const SchemaNode& n) {
    SchemaNode& node = const_cast<SchemaNode&>(n);
    if (unnumbered > 0) {
      --unnumbered;
      node.slot = NO_NODE_SLOT;
      return;
    }
    node.slot = next++;
    if (n.kind == NodeKind::Union &&
        std::all_of(n.members.begin(), n.members.end(),
                    [](const SchemaNode& m) { return m.kind == NodeKind::Literal; })) {
      unnumbered = n.members.size();
    }
  };
  auto nothing = [](const SchemaNode&) {};
  walk_tree(root, number, nothing);
  for (SchemaNode& d : definitions) walk_tree(d, number, nothing);
  return next;
}

}  // namespace tarmelix::schema
