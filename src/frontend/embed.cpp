#include "frontend/embed.h"

#include "schema/map_tree.h"

namespace tarmelix::frontend {

namespace {

uint64_t pool_index(uint64_t index, const IndexRemap& remap) {
  return index < remap.pool_indices.size() ? remap.pool_indices[index] : index;
}

}  // namespace

SchemaNode remap_node(const SchemaNode& node, const IndexRemap& remap) {
  return map_tree(node, [&remap](SchemaNode& n) {
    switch (n.kind) {
      case NodeKind::Literal:
      case NodeKind::Instance:
      case NodeKind::Object:
        n.index = pool_index(n.index, remap);
        break;
      case NodeKind::Constrained:
        for (Constraint& c : n.constraints) {
          if (schema::constraint_kind_facts(c.kind).operand == schema::ConstraintOperand::Constant) {
            c.value = pool_index(c.value, remap);
          }
        }
        break;
      case NodeKind::DefinitionRef:
        n.index += remap.definition_offset;
        break;
      case NodeKind::Anything:
      case NodeKind::Any:
      case NodeKind::Nothing:
      case NodeKind::NoneValue:
      case NodeKind::Bool:
      case NodeKind::Int:
      case NodeKind::Float:
      case NodeKind::Str:
      case NodeKind::Bytes:
      case NodeKind::Sequence:
      case NodeKind::Set:
      case NodeKind::FrozenSet:
      case NodeKind::Record:
      case NodeKind::Union:
      case NodeKind::Intersection:
      case NodeKind::Complement:
      case NodeKind::RecursionVariable:
        break;  // no pool or definition index
    }
  });
}

SchemaNode embed_validator(const ValidatorCore& core, ConstantsPool& pool,
                           DefinitionTable& definitions) {
  IndexRemap remap;
  remap.pool_indices = intern_constants(pool, core.constants);
  remap.definition_offset = definitions.size();
  definitions.reserve(definitions.size() + core.definitions.size());
  for (const SchemaNode& d : core.definitions) definitions.push_back(remap_node(d, remap));
  return remap_node(core.root, remap);
}

}  // namespace tarmelix::frontend
