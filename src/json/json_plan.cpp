#include "json/json_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "py/exact_scalar.h"
#include "py/text.h"
#include "json/string_cache.h"
#include "schema/sequence_shape.h"

namespace tarmelix::json {

uint32_t FieldNameTable::find_entry(const char* p, size_t n, uint64_t hash) const {
  const size_t mask = entries_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Entry& s = entries_[i];
    if (!s.name) return NO_ENTRY;
    if (s.hash == hash && s.length == n && check::same_bytes(bytes_.data() + s.offset, p, n)) {
      return static_cast<uint32_t>(i);
    }
  }
}

void FieldNameTable::build(const std::vector<std::pair<std::string_view, PyObject*>>& names,
                           const std::vector<bool>& follows) {
  if (names.empty()) return;  // find() answers none
  size_t size = 4;
  while (size < 2 * names.size()) size *= 2;
  entries_.assign(size, Entry{});
  uint32_t previous = NO_ENTRY;
  for (size_t k = 0; k < names.size(); ++k) {
    const auto& [text, name] = names[k];
    // The hash reads past the text's end.
    char padded[CACHED_TEXT_BYTES + 8] = {};
    std::memcpy(padded, text.data(), text.size());
    const uint64_t hash = short_text_hash(padded, text.size());
    uint32_t at = find_entry(padded, text.size(), hash);
    if (at == NO_ENTRY) {
      size_t i = hash & (size - 1);
      while (entries_[i].name) i = (i + 1) & (size - 1);
      entries_[i] = {hash, name, static_cast<uint32_t>(bytes_.size()),
                   static_cast<uint32_t>(text.size()), NO_ENTRY};
      bytes_.append(text);
      at = static_cast<uint32_t>(i);
    }
    // A name in several records expects what follows it in the first.
    if (follows[k] && previous != NO_ENTRY && entries_[previous].next == NO_ENTRY) {
      entries_[previous].next = at;
    }
    previous = at;
  }
}

JsonKeyPattern make_key_pattern(std::string_view name) {
  JsonKeyPattern key;
  const uint32_t length = static_cast<uint32_t>(name.size());
  if (name.size() > JsonKeyPattern::BYTES - sizeof length) return key;
  std::memcpy(key.bytes, &length, sizeof length);
  std::memcpy(key.bytes + sizeof length, name.data(), name.size());
  key.width = static_cast<uint8_t>(sizeof length + name.size());
  for (size_t i = 0; i < 2; ++i) {
    const size_t counted = std::min<size_t>(8, key.width > 8 * i ? key.width - 8 * i : 0);
    key.masks[i] = counted == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * counted)) - 1;
  }
  return key;
}

namespace {

using check::NativeBound;

// Beyond this an int64 bound is no longer exact as a double.
constexpr int64_t EXACT_IN_DOUBLE = int64_t{1} << 53;

// make_ranges's steps, and its scratch: the float bounds as written, each
// open or closed, until they are closed into the ranges the walk reads.
class RangesBuilder {
 public:
  RangesBuilder() { r_.ints = r_.floats = r_.texts = true; }

  // Narrows the ranges by one constraint; false where they cannot hold it
  // (a bound the interpreter compares, a divisor, a predicate).
  bool add(const Constraint& c, const NativeBound& b) {
    switch (c.kind) {
      case ConstraintKind::Ge:
      case ConstraintKind::Gt:
      case ConstraintKind::Le:
      case ConstraintKind::Lt:
        // A text orders with no number.
        no_texts();
        return bound(c.kind == ConstraintKind::Ge || c.kind == ConstraintKind::Gt,
                     c.kind == ConstraintKind::Gt || c.kind == ConstraintKind::Lt, b);
      case ConstraintKind::MinLen:
        no_ints(), no_floats();
        r_.length_lo = std::max<uint64_t>(r_.length_lo, c.value);
        return true;
      case ConstraintKind::MaxLen:
        no_ints(), no_floats();
        r_.length_hi = std::min<uint64_t>(r_.length_hi, c.value);
        return true;
      case ConstraintKind::Regex:
        // Only a text needs the pattern run.
        no_ints(), no_floats();
        r_.texts = false;
        return true;
      case ConstraintKind::MultipleOf:
      case ConstraintKind::Predicate:
        return false;
    }
    return false;
  }

  // The ranges, the float bounds closed: an open bound moved to the next
  // double inward, which a double passes exactly when it passes the bound.
  JsonRanges finish() const {
    JsonRanges r = r_;
    r.float_least = float_lo_open_ ? std::nextafter(float_lo_, HUGE_VAL) : float_lo_;
    r.float_most = float_hi_open_ ? std::nextafter(float_hi_, -HUGE_VAL) : float_hi_;
    // No double lies above an open +inf or below an open -inf.
    if ((float_lo_open_ && float_lo_ == HUGE_VAL) || (float_hi_open_ && float_hi_ == -HUGE_VAL)) {
      r.float_least = std::nan("");
    }
    return r;
  }

 private:
  void no_ints() { r_.int_lo = 1, r_.int_hi = 0; }
  void no_floats() { float_lo_ = std::nan(""); }
  void no_texts() { r_.length_lo = 1, r_.length_hi = 0; }

  bool bound(bool lower, bool open, const NativeBound& b) {
    switch (b.type) {
      case NativeBound::Type::Int:
        int_bound(lower, open, b.integer);
        if (b.integer > EXACT_IN_DOUBLE || b.integer < -EXACT_IN_DOUBLE) {
          r_.floats = false;
        } else {
          float_bound(lower, open, static_cast<double>(b.integer));
        }
        return true;
      case NativeBound::Type::Float:
        r_.ints = false;
        float_bound(lower, open, b.number);
        return true;
      case NativeBound::Type::AboveInt64:
        // Every int64 lies below it; a float is left to the constraint.
        if (lower) no_ints();
        r_.floats = false;
        return true;
      case NativeBound::Type::BelowInt64:
        if (!lower) no_ints();
        r_.floats = false;
        return true;
      case NativeBound::Type::Other:
        return false;
    }
    return false;
  }

  void int_bound(bool lower, bool open, int64_t v) {
    if (lower) {
      if (open && v == INT64_MAX) no_ints();
      else r_.int_lo = std::max(r_.int_lo, open ? v + 1 : v);
    } else {
      if (open && v == INT64_MIN) no_ints();
      else r_.int_hi = std::min(r_.int_hi, open ? v - 1 : v);
    }
  }

  // A NaN bound admits nothing, as it orders with nothing.
  void float_bound(bool lower, bool open, double x) {
    if (std::isnan(x)) {
      no_floats();
    } else if (lower) {
      if (x > float_lo_ || (x == float_lo_ && open)) float_lo_ = x, float_lo_open_ = open;
    } else {
      if (x < float_hi_ || (x == float_hi_ && open)) float_hi_ = x, float_hi_open_ = open;
    }
  }

  JsonRanges r_;
  double float_lo_ = -HUGE_VAL;
  double float_hi_ = HUGE_VAL;
  bool float_lo_open_ = false;
  bool float_hi_open_ = false;
};

}  // namespace

JsonRanges make_ranges(const SchemaNode& node, const check::PlanBounds& natives) {
  if (node.constraints.size() != natives.bounds.size()) return {};
  RangesBuilder ranges;
  for (size_t i = 0; i < node.constraints.size(); ++i) {
    if (!ranges.add(node.constraints[i], natives.bounds[i])) return {};
  }
  return ranges.finish();
}

namespace {

// `indexed`: the set's texts are kept for text_index even where they are
// picked by their first word, which compares with none of them.
JsonTextSet make_text_set(const std::vector<std::string_view>& texts, bool indexed) {
  JsonTextSet set;
  if (texts.empty() || texts.size() > JsonTextSet::MOST) return set;
  std::unique_ptr<JsonKeyPattern[]> patterns(new JsonKeyPattern[texts.size()]);
  for (size_t i = 0; i < texts.size(); ++i) {
    patterns[i] = make_key_pattern(texts[i]);
    if (patterns[i].width == 0) return {};
    set.wide |= patterns[i].width > 16;
  }
  set.count = static_cast<uint8_t>(texts.size());
  const JsonKeyPattern* const first = patterns.get();
  const JsonKeyPattern* const last = first + set.count;
  set.short_texts =
      std::all_of(first, last, [](const JsonKeyPattern& text) { return text.width <= 8; });
  if (set.count > 1 && !set.wide && !set.short_texts &&
      std::all_of(first, last,
                  [](const JsonKeyPattern& text) { return text.masks[0] == ~uint64_t{0}; })) {
    // The first odd multiplier of a fixed sequence that sends every text's
    // first word to a place of its own; none found leaves the loop over all.
    // Eight texts in eight places: one multiplier in about 400 parts them.
    auto places = std::make_unique<JsonTextSet::FirstWord[]>(JsonTextSet::PLACES);
    uint64_t seed = 0x9e3779b97f4a7c15ULL;
    for (int attempt = 0; attempt < 8192 && !set.by_first_word; ++attempt) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const uint64_t multiplier = seed | 1;
      std::fill_n(places.get(), JsonTextSet::PLACES, JsonTextSet::FirstWord{});
      bool apart = true;
      for (uint8_t i = 0; i < set.count && apart; ++i) {
        const JsonKeyPattern& text = first[i];
        JsonTextSet::FirstWord& place = places[(text.word(0) * multiplier) >> JsonTextSet::SHIFT];
        apart = place.mask1 == 0 && place.word1 == 1;
        place = {text.word(0), text.masks[1], text.word(1)};
      }
      if (!apart) continue;
      set.by_first_word = true;
      set.multiplier = multiplier;
      set.by_word = std::move(places);
    }
  }
  if (indexed || !set.by_first_word) set.texts = std::move(patterns);
  return set;
}

// A List of items decided in place (Kinds or Literals), with no fixed
// items before them: the item node, else null.
const SchemaNode* items_in_place(const SchemaNode& list, const JsonPlanPart& part) {
  if (list.kind != NodeKind::Sequence || list.sequence_kind != SequenceKind::List ||
      !list.pattern) {
    return nullptr;
  }
  const std::optional<schema::SequenceShape> shape = schema::read_sequence_shape(*list.pattern);
  if (!shape || shape->fixed != 0 || !shape->tail) return nullptr;
  const JsonNode* item = json_node(part, *shape->tail);
  if (!item || (item->how != InPlace::Kinds && item->how != InPlace::Literals)) return nullptr;
  return shape->tail;
}

// How a node is decided in place, its children's facts already made.
void decide_how(const SchemaNode& n, const check::PlanEntry& e, const JsonPlanPart& part,
                JsonNode& facts) {
  if (std::optional<uint8_t> mask = json_kind_mask(n.kind)) {
    facts.how = InPlace::Kinds;
    facts.kinds = *mask;
    return;
  }
  if (n.kind == NodeKind::Union && e.by_type) {
    facts.how = InPlace::Kinds;
    for (const SchemaNode& m : n.members) {
      if (const JsonNode* me = json_node(part, m)) facts.kinds |= me->kinds;
    }
    return;
  }
  if (e.literals != check::NO_FACT) {
    facts.how = InPlace::Literals;
    return;
  }
  if (n.kind == NodeKind::Constrained && e.bounds != check::NO_FACT && n.child) {
    const JsonNode* base = json_node(part, *n.child);
    if (base && base->how == InPlace::Kinds) {
      facts.how = InPlace::Bounded;
      facts.kinds = base->kinds;
    }
    return;
  }
  const SchemaNode* item = nullptr;
  uint8_t besides = 0;
  if (n.kind == NodeKind::Sequence) {
    item = items_in_place(n, part);
  } else if (n.kind == NodeKind::Union) {
    // One list and members its kinds decide (Optional[list[int]]).
    for (const SchemaNode& m : n.members) {
      const JsonNode* me = json_node(part, m);
      if (m.kind == NodeKind::Sequence) {
        if (item) return;
        item = items_in_place(m, part);
        if (!item) return;
      } else if (me && me->how == InPlace::Kinds) {
        besides |= me->kinds;
      } else {
        return;
      }
    }
    if (besides & JSON_ARRAY) return;
  }
  if (!item) return;
  facts.how = InPlace::Items;
  facts.kinds = besides;
  facts.item = item;
  facts.item_facts = json_node(part, *item);
}

uint8_t child_footprint(const SchemaNode& child, const Constants& constants,
                        const JsonPlanPart& part);

// A map's key kinds (JsonNode::map_keys), its clause's facts already made;
// 0 for any other node. A map whose keys are of no kind takes no shortcut,
// which answers alike.
uint8_t map_key_kinds(const SchemaNode& n, const JsonPlanPart& part) {
  if (n.kind != NodeKind::Record || !n.fields.empty() || n.clauses.size() != 1) return 0;
  const SchemaNode& key = n.clauses[0].key;
  if (!json_node(part, n.clauses[0].value)) return 0;
  if (const JsonNode* e = json_node(part, key); e && e->how == InPlace::Kinds) return e->kinds;
  if (key.kind == NodeKind::Union) return 0;
  return json_kind_mask(key.kind).value_or(0);
}

// The kinds of JSON value a node can accept, its children's already known.
// Only steps that refuse other kinds before running any code narrow it.
uint8_t footprint(const SchemaNode& n, const Constants& constants, const JsonPlanPart& part) {
  if (std::optional<uint8_t> mask = json_kind_mask(n.kind)) return *mask;
  auto of = [&](const SchemaNode& child) {
    const JsonNode* e = json_node(part, child);
    return e ? e->footprint : child_footprint(child, constants, part);
  };
  switch (n.kind) {
    case NodeKind::Literal: {
      if (n.index >= constants.size()) return 0;
      PyTypeObject* type = Py_TYPE(constants[n.index].get());
      if (type == &PyLong_Type) return JSON_INT;
      if (type == &PyBool_Type) return JSON_BOOL;
      if (type == &PyFloat_Type) return JSON_FLOAT;
      if (type == &PyUnicode_Type) return JSON_STR;
      return JSON_ANY_KIND;
    }
    case NodeKind::Sequence:
      return n.sequence_kind == SequenceKind::List ? JSON_ARRAY : 0;
    case NodeKind::Record:
      return JSON_OBJECT;
    case NodeKind::Union: {
      uint8_t mask = 0;
      for (const SchemaNode& m : n.members) mask |= of(m);
      return mask;
    }
    case NodeKind::Constrained:
      return n.child ? of(*n.child) : 0;
    default:
      return JSON_ANY_KIND;
  }
}

// The footprint of a node without facts of its own: a literal member of a
// union of literals, which has no slot, is read again from its constant.
uint8_t child_footprint(const SchemaNode& child, const Constants& constants,
                        const JsonPlanPart& part) {
  return child.kind == NodeKind::Literal ? footprint(child, constants, part) : JSON_ANY_KIND;
}

// A Union's member by kind, where some kind narrows it to one member or none.
std::optional<UnionByKind> union_by_kind(const SchemaNode& n, const Constants& constants,
                                         const JsonPlanPart& part) {
  if (n.members.size() < 2 || n.members.size() >= UnionByKind::MANY_MEMBERS) return std::nullopt;
  UnionByKind table;
  bool narrows = false;
  for (int bit = 0; bit < 7; ++bit) {
    uint8_t found = UnionByKind::NO_MEMBER;
    for (size_t i = 0; i < n.members.size(); ++i) {
      const JsonNode* me = json_node(part, n.members[i]);
      const uint8_t accepts = me ? me->footprint : child_footprint(n.members[i], constants, part);
      if (!(accepts & (1u << bit))) continue;
      if (found != UnionByKind::NO_MEMBER) {
        found = UnionByKind::MANY_MEMBERS;
        break;
      }
      found = static_cast<uint8_t>(i);
    }
    if (found != UnionByKind::MANY_MEMBERS) narrows = true;
    table.member[bit] = found;
  }
  if (!narrows) return std::nullopt;
  return table;
}

// Whether a node's step on a JSON value runs only our own code.
bool runs_own_code(const SchemaNode& n, const Constants& constants) {
  switch (n.kind) {
    case NodeKind::Instance:
    case NodeKind::Object:
      return false;
    case NodeKind::Literal:
      return n.index < constants.size() && py::is_exact_scalar(constants[n.index].get());
    case NodeKind::Constrained:
      for (const Constraint& c : n.constraints) {
        const schema::OperandCode code = schema::constraint_kind_facts(c.kind).operand_code;
        if (code == schema::OperandCode::Always) return false;
        if (code == schema::OperandCode::UnlessExactNumber) {
          // A JSON number against an exact int or float bound: the
          // interpreter's own arithmetic at worst.
          PyObject* bound = c.value < constants.size() ? constants[c.value].get() : nullptr;
          if (!bound || !(PyLong_CheckExact(bound) || PyFloat_CheckExact(bound))) return false;
        }
      }
      return true;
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
    case NodeKind::DefinitionRef:
    case NodeKind::RecursionVariable:
      return true;
  }
  return false;
}

// The literal sets' facts, beside the plan's sets.
void finish_literals(JsonPlanPart& part, const check::WalkPlan& plan) {
  part.literals.resize(plan.literals.size());
  for (size_t i = 0; i < part.literals.size(); ++i) {
    const check::TextSet& texts = plan.literals[i].sets.str_values;
    part.literals[i].sets = &plan.literals[i];
    if (texts.size() <= JsonTextSet::MOST) part.literals[i].few = make_text_set(texts.texts(), false);
  }
}

// Each record's facts, its fields' keys, hows and facts laid back to back.
void add_records(JsonPlanPart& part, const check::WalkPlan& plan) {
  size_t total = 0;
  for (const check::PlanRecord& record : plan.records) total += record.node->fields.size();
  // Sized once: the facts point into them.
  part.keys.resize(total);
  part.field_how.resize(total);
  part.field_facts.resize(total);
  part.record_keys.resize(plan.records.size());
  size_t at = 0;
  for (const check::PlanRecord& record : plan.records) {
    check::BareTextTable& by_text = part.record_keys[part.records.size()];
    for (size_t i = 0; i < record.node->fields.size(); ++i) {
      by_text.put(record.node->fields[i].name, i);
    }
    part.records.push_back({&record, part.keys.data() + at, part.field_how.data() + at,
                            part.field_facts.data() + at,
                            &by_text, by_text.size() == record.node->fields.size()});
    for (const RecordField& field : record.node->fields) {
      part.field_facts[at] = json_node(part, field.node);
      if (const JsonNode* f = part.field_facts[at]) part.field_how[at] = {f->how, f->kinds};
      part.keys[at++] = make_key_pattern(field.name);
    }
  }
}

// The field names every record's walk looks up, those the plan interned and
// short enough for the table, each knowing whether it follows the one
// before it in its record.
void build_field_names(FieldNameTable& table, const check::WalkPlan& plan) {
  std::vector<std::pair<std::string_view, PyObject*>> names;
  std::vector<bool> follows;
  for (const check::PlanRecord& record : plan.records) {
    bool after_previous = false;
    for (size_t i = 0; i < record.names.size(); ++i) {
      const std::string& text = record.node->fields[i].name;
      if (record.names[i] && text.size() <= CACHED_TEXT_BYTES) {
        names.emplace_back(text, record.names[i].get());
        follows.push_back(after_previous);
        after_previous = true;
      } else {
        after_previous = false;
      }
    }
  }
  table.build(names, follows);
}

// A tagged union's facts; the records' facts already made.
JsonTaggedFacts make_tagged_facts(const check::PlanTagged& tagged, const JsonPlanPart& part) {
  JsonTaggedFacts facts;
  facts.key = make_key_pattern(tagged.name);
  if (tagged.union_node) {
    const std::vector<SchemaNode>& members = tagged.union_node->members;
    for (const SchemaNode& member : members) {
      const JsonNode* e = json_node(part, member);
      facts.members.push_back(e && e->record != check::NO_FACT ? &part.records[e->record]
                                                                : nullptr);
    }
    for (size_t i = 0; i < members.size() && i < 64; ++i) {
      if (!members[i].fields.empty() && members[i].fields.front().name == tagged.name) {
        facts.tag_first |= uint64_t{1} << i;
      }
    }
  }
  const std::vector<std::string_view> texts = tagged.str_tags.few_texts();
  facts.str_tags = make_text_set(texts, true);
  for (size_t i = 0; i < facts.str_tags.count; ++i) {
    const uint64_t* member = tagged.str_tags.find(texts[i]);
    if (!member || *member > UINT8_MAX) {
      facts.str_tags.count = 0;
      break;
    }
    facts.str_tag_members[i] = static_cast<uint8_t>(*member);
  }
  return facts;
}

}  // namespace

JsonPartBuilder::JsonPartBuilder(const ValidatorCore& core)
    : constants_(core.constants), part_(std::make_unique<JsonPlanPart>()) {
  part_->nodes.resize(core.node_count);
}

JsonPartBuilder::~JsonPartBuilder() = default;

void JsonPartBuilder::post(const SchemaNode& n, const check::WalkPlan& plan) {
  if (!runs_own_code(n, constants_)) own_code_ = false;
  const check::PlanEntry* e = plan.entry(n);
  if (!e || n.slot >= part_->nodes.size()) return;  // not numbered by this core
  JsonNode& facts = part_->nodes[n.slot];
  facts.record = e->record;
  facts.literals = e->literals;
  facts.tagged = e->tagged;
  facts.bounds = e->bounds;
  const JsonPlanPart& part = *part_;
  facts.footprint = footprint(n, constants_, part);
  decide_how(n, *e, part, facts);
  facts.map_keys = map_key_kinds(n, part);
  if (n.kind == NodeKind::Union && !e->by_type) {
    if (std::optional<UnionByKind> table = union_by_kind(n, constants_, part)) {
      facts.by_kind = static_cast<uint32_t>(part_->by_kind.size());
      part_->by_kind.push_back(*table);
    }
  }
}

std::unique_ptr<check::PlanPart> JsonPartBuilder::finish(const check::WalkPlan& plan) {
  std::unique_ptr<JsonPlanPart> part = std::move(part_);
  part->runs_only_own_code = own_code_;
  // Sized once: the nodes point into them.
  for (const check::PlanBounds& natives : plan.bounds) {
    part->ranges.push_back(natives.node ? make_ranges(*natives.node, natives) : JsonRanges{});
  }
  finish_literals(*part, plan);
  add_records(*part, plan);
  for (const check::PlanTagged& tagged : plan.tagged) {
    part->tagged.push_back(make_tagged_facts(tagged, *part));
  }
  build_field_names(part->field_names, plan);
  // Every table is final: the nodes point into them.
  for (JsonNode& node : part->nodes) {
    if (node.how == InPlace::Literals) node.literal_set = &part->literals[node.literals];
    if (node.bounds < part->ranges.size()) node.ranges = &part->ranges[node.bounds];
  }
  return part;
}

}  // namespace tarmelix::json
