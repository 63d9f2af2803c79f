// The membership walk of a parsed JSON document, over any tree that offers
// the view below: the event parser's tree (json_walk.cpp) and the SIMD
// parser's tape (json/tape_walk.cpp) both walk through this one copy, so the
// two roads apply the same record, union, sequence and constraint rules.
//
// A view V is a small value naming one JSON value of its document:
//   explicit operator bool      false only for the empty view
//   kind()                      its JsonValueKind
//   str(), integer(), boolean(), number()   the payload of its kind
//   big_to_python()             a BigInt's value as a new Python int, or null
//                               with the error set
//   size()                      Array: elements; Object: entries
//   first(), next()             the first child; the value after this subtree
//   after_string()              the value after a string (a key), where the
//                               view may step with no look at its type
//   identity()                  unique in the document, never a Python address
//   to_python()                 a new equal Python object, or null with the error set
//                               (a short native stack throws py::StackExhausted)
//   reads_in_place              a static constexpr bool: whether it offers the
//                               abilities below
// An Object's entries are a key (a Str) followed by its value.
//
// A view whose reads_in_place is true (the SIMD tape's; the event parser's
// tree is false) also offers, and the walk then uses:
//   text_is(pattern), text_in(set), text_index(set)
//                               a string's text against a key pattern or a
//                               text set (json_plan.h), compared in place
//   skip_text_run(set, n)       step over a run of strings among a text set
//   skip_scalar_run(mask, n), skip_int_run(admits, n)
//                               step over a run of up to n items, telling how many
//
// Each value is first asked of its node's facts (decide_in_place: kinds,
// literal sets, native bounds, items so decided); only what they cannot tell
// takes the node's walk.
#pragma once

#include <re2/re2.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <unordered_set>
#include <vector>

#include "check/constraints.h"
#include "check/native_bound.h"
#include "check/slow_paths.h"
#include "check/walk.h"
#include "check/walk_plan.h"
#include "json/json_plan.h"
#include "json/json_value.h"
#include "json/string_cache.h"
#include "py/error.h"
#include "py/stack.h"
#include "py/text.h"
#include "render/utf8_text.h"
#include "schema/sequence_shape.h"

namespace tarmelix::json::walk_impl {

// The walk's own machinery, which the JSON walks share.
using check::DefinitionMemo;
using check::GuardEntry;
using check::RecursionGuard;
using check::make_record_index;
using check::NativeBound;
using check::NO_FACT;
using check::PlanRecord;
using check::slow_paths_only;
using schema::read_sequence_shape;
using schema::SequenceShape;

using K = JsonValueKind;

// The view's abilities past the contract, one trait: V::reads_in_place (see
// the top of this file). Each use below asks it.
//
// The code-generation attributes below each say what their removal cost in
// the callgrind instructions of is_valid_json (parse included) on the
// benchmark shapes; those whose removal cost nothing are gone.

// The answer of facts that are kinds alone (InPlace::Kinds): whether the
// value's kind is one of `kinds`. decide_in_place gives it, and so do the
// loops that hold a field's, an item's or a map value's kinds with no node's
// facts to ask (walk_in_order, walk_items, map_answer).
template <class V>
inline bool kinds_admit(uint8_t kinds, V value) {
  return (kinds & kind_bit(value.kind())) != 0;
}

// Whether a key's text is `name`, whose key pattern is `pattern` (width 0:
// too long for one), compared in place where the view can. `name` by
// reference, read only where it is compared: a string_view made of it
// would be loaded ahead of the pattern's test. Kept: the tagged union +2.7%
// without it.
template <class V, class Name>
[[gnu::always_inline]] inline bool key_named(V key, const JsonKeyPattern& pattern,
                                             const Name& name) {
  if constexpr (V::reads_in_place) {
    if (pattern.width) return key.text_is(pattern);
  }
  return key.str() == name;
}

// The member a string tag names, UINT64_MAX for none: by the few tags'
// text set where the view compares in place and the plan made one.
// Kept: the tagged union +2.6% without it.
template <class V>
[[gnu::always_inline]] inline uint64_t str_tag_member(V tag, const check::PlanTagged& tagged,
                                                      const JsonTaggedFacts& facts) {
  if constexpr (V::reads_in_place) {
    if (facts.str_tags.count) {
      const int at = tag.text_index(facts.str_tags);
      return at >= 0 ? facts.str_tag_members[at] : UINT64_MAX;
    }
  }
  const uint64_t* found = tagged.str_tags.find(tag.str());
  return found ? *found : UINT64_MAX;
}

template <class V>
bool walk(const SchemaNode& node, V value, const WalkContext& ctx);
template <class V>
bool walk_steps(const SchemaNode& node, V value, const WalkContext& ctx);

inline const JsonNode* entry_of(const SchemaNode& node, const WalkContext& ctx) {
  return json_node(ctx.plan, node);
}

// Whether this walk runs only our own code, so a value may be walked again
// or early without anyone seeing it.
inline bool own_code_only(const WalkContext& ctx) { return runs_only_own_code(ctx.plan); }

// An all-literal union's answer for a string or an integer of the int64
// range, from its sets; empty for other kinds (a bool, a float), which
// the members decide.
template <class V>
std::optional<bool> literal_sets_answer(const JsonLiterals& literals, V value) {
  // Only exact str and int literals can equal these, and the sets hold every
  // one of them that can.
  if (value.kind() == K::Str) {
    return literals.sets->sets.str_values.contains(value.str());
  }
  if (value.kind() == K::Int) {
    return literals.sets->has_int(value.integer());
  }
  return std::nullopt;
}

// The same answer, a string compared with the set's few texts in place
// where the view can and they are few. Kept: records with a list of
// literal texts +0.7% without it.
template <class V>
[[gnu::always_inline]] inline std::optional<bool> literal_answer(const JsonLiterals& literals,
                                                                 V value) {
  if constexpr (V::reads_in_place) {
    if (literals.few.count && value.kind() == K::Str) return value.text_in(literals.few);
  }
  return literal_sets_answer(literals, value);
}

// A constrained value's answer from its node's ranges; empty for a kind
// they do not decide. Kept: records of constrained fields +10.5% without it.
template <class V>
[[gnu::always_inline]] inline std::optional<bool> ranges_answer(const JsonRanges& r, V value) {
  switch (value.kind()) {
    case K::Int: {
      if (!r.ints) return std::nullopt;
      const int64_t v = value.integer();
      return v >= r.int_lo && v <= r.int_hi;
    }
    case K::Float: {
      if (!r.floats) return std::nullopt;
      const double x = value.number();
      return (x >= r.float_least) & (x <= r.float_most);
    }
    case K::Str: {
      if (!r.texts) return std::nullopt;
      const uint64_t n = value.str().size();
      // A text of n bytes holds between n / 4 (rounded up) and n code points.
      if (n < r.length_lo) return false;
      if (n <= r.length_hi && (n + 3) / 4 >= r.length_lo) return true;
      const uint64_t points = render::utf8_code_points(value.str());
      return points >= r.length_lo && points <= r.length_hi;
    }
    default:
      return std::nullopt;
  }
}

// The Python walk of a node over the converted value (CheckOnly: nothing is
// pushed or recorded).
inline bool walk_python(const SchemaNode& node, PyObject* value, const WalkContext& ctx) {
  WalkPath path;
  ErrorList errors;
  return walk_value(node, value, path, ctx, errors);
}

// Literal without conversion where no Python code could run: exact str, int,
// bool and float constants against the JSON value of their own kind. Empty
// when the general road (convert, then compare) is needed, or with the error
// set when the constant's text could not be read.
template <class V>
std::optional<bool> literal_in_place(PyObject* constant, V value) {
  PyTypeObject* type = Py_TYPE(constant);
  if (type == &PyUnicode_Type) {
    if (value.kind() != K::Str) return false;
    std::optional<std::string_view> text = py::utf8_view_or_error(constant);
    if (!text && PyErr_Occurred()) return std::nullopt;
    // A lone surrogate: no JSON text equals it.
    return text && value.str() == *text;
  }
  if (type == &PyBool_Type) {
    return value.kind() == K::Bool && value.boolean() == (constant == Py_True);
  }
  if (type == &PyLong_Type) {
    if (value.kind() == K::Int) {
      int overflow = 0;
      long long c = PyLong_AsLongLongAndOverflow(constant, &overflow);
      if (c == -1 && PyErr_Occurred()) {
        // Not raised for an exact int; should it be, the general road answers.
        PyErr_Clear();
        return std::nullopt;
      }
      return overflow == 0 && c == value.integer();
    }
    if (value.kind() == K::BigInt) return std::nullopt;
    return false;
  }
  if (type == &PyFloat_Type) {
    return value.kind() == K::Float && value.number() == PyFloat_AS_DOUBLE(constant);
  }
  return std::nullopt;
}

template <class V>
bool walk_literal(const SchemaNode& node, V value, const WalkContext& ctx) {
  PyObject* constant = ctx.constant(node.index);
  if (!constant) return false;
  if (ctx.detached()) return ctx.leave_to_interpreter();
  if (!slow_paths_only()) {
    if (std::optional<bool> quick = literal_in_place(constant, value)) return *quick;
    if (PyErr_Occurred()) return ctx.fold_pending();
  }
  py::Ref converted = value.to_python();
  if (!converted) return ctx.fold_pending();
  return walk_python(node, converted.get(), ctx);
}

// The value of an object's last entry named `name`, or the empty view;
// `pattern`, the name's key pattern, for a view that compares by one.
template <class V>
V last_entry(V object, std::string_view name, const JsonKeyPattern* pattern) {
  V found{};
  V key = object.first();
  for (size_t i = 0, n = object.size(); i < n; ++i, key = key.next().next()) {
    const bool named = pattern ? key_named(key, *pattern, name) : key.str() == name;
    if (named) found = key.next();
  }
  return found;
}

template <class V>
bool walk_object_record(const SchemaNode& node, V value, const WalkContext& ctx);

// Where a record's walk in key order (walk_in_order) left off, its keys
// having diverged from the fields: the first `checked` keys named the first
// fields in order and their values passed; the next named another field or
// none, or (`failed`) the next field with a value that failed, which a later
// entry of it may replace.
struct InOrderEnd {
  size_t checked = 0;
  bool failed = false;
};

// How a record's walk in key order ended: every key named the next field
// and every value passed (Member, or NotMember for a required field never
// named), the walk stopped (NotMember), or the keys Diverged (InOrderEnd).
// An enum, not an optional answer, so the loops over records test it with
// no unpacking.
enum class InOrder : uint8_t { Member, NotMember, Diverged };

// The record's answer where its walk in key order told it; empty where the
// keys diverged.
inline std::optional<bool> in_order_answer(InOrder walked) {
  switch (walked) {
    case InOrder::Member:
      return true;
    case InOrder::NotMember:
      return false;
    case InOrder::Diverged:
      break;
  }
  return std::nullopt;
}

// A record's field positions by a key's text, for the keys out of order:
// the JSON facts' table of bare texts, else the plan's record index, else
// one made for this walk (no plan: the slow paths).
class FieldLookup {
 public:
  FieldLookup(const SchemaNode& node, const WalkContext& ctx, const JsonRecordFacts* facts)
      : nfields_(node.fields.size()) {
    const PlanRecord* record = facts ? facts->record : nullptr;
    if (nfields_ > 0 && !record && ctx.plan) record = ctx.plan->record(node);
    if (nfields_ > 0 && !record) local_ = make_record_index(node.fields);
    index_ = record ? &record->index : &local_;
    if (facts && !facts->by_text->empty()) bare_ = facts->by_text;
    distinct_ = nfields_ > 0 && !slow_paths_only() && index_->field_positions.size() == nfields_;
  }
  FieldLookup(const FieldLookup&) = delete;
  FieldLookup& operator=(const FieldLookup&) = delete;

  // The position of the last field named `text`, or null.
  const uint64_t* position(std::string_view text) const {
    if (bare_) return bare_->find(text);
    return nfields_ > 0 ? index_->field_positions.find(text) : nullptr;
  }
  // Fields with the required flag, every one counted.
  size_t required_count() const { return index_->required_count; }
  // No two fields share a name: field j is its name's position.
  bool distinct() const { return distinct_; }

 private:
  size_t nfields_;
  bool distinct_ = false;
  const check::BareTextTable* bare_ = nullptr;
  const RecordIndex* index_ = nullptr;
  RecordIndex local_;
};

template <class V>
InOrder walk_in_order(const SchemaNode& node, V value, const WalkContext& ctx,
                      const JsonRecordFacts& facts, bool tag_known, InOrderEnd& end);

template <class V>
bool walk_object_record_rest(const SchemaNode& node, V value, const WalkContext& ctx,
                             const JsonRecordFacts* facts, InOrderEnd from);

template <class V>
std::optional<bool> bounded_in_place(const SchemaNode& node, const JsonNode& facts, V value,
                                     const WalkContext& ctx);

// The walk of a node whose facts were asked already (decide_in_place).
template <class V>
bool walk_undecided(const SchemaNode& node, V value, const WalkContext& ctx);

// Items from `element` (the i-th of n) to the array's end, each decided in
// place by `facts` (Kinds or Literals): runs of scalars of the admitted kinds
// stepped over, strings compared with a few texts in place, runs of ints
// tested against the set; an item the facts do not decide is walked.
template <class V>
bool walk_items(V element, size_t i, size_t n, const SchemaNode& item, const JsonNode& facts,
                const WalkContext& ctx) {
  if (facts.how == InPlace::Kinds) {
    const uint8_t mask = facts.kinds;
    if constexpr (V::reads_in_place) {
      i += element.skip_scalar_run(mask, n - i);
    }
    for (; i < n; ++i, element = element.next()) {
      if (!kinds_admit(mask, element)) return false;
    }
    return true;
  }
  const JsonLiterals& sets = *facts.literal_set;
  if (sets.few.count) {
    for (; i < n; ++i, element = element.next()) {
      // Strings, the common item, compared in place and stepped over with
      // no look at their kind.
      if constexpr (V::reads_in_place) {
        i += element.skip_text_run(sets.few, n - i);
        if (i == n) break;
      }
      const std::optional<bool> found = literal_answer(sets, element);
      if (found ? !*found : !walk_undecided(item, element, ctx)) return false;
    }
    return true;
  }
  // Without texts to compare in place (a set of ints): runs of ints four at
  // a time.
  if constexpr (V::reads_in_place) {
    i += element.skip_int_run([&](int64_t v) { return sets.sets->has_int(v); }, n - i);
  }
  for (; i < n; ++i, element = element.next()) {
    const std::optional<bool> found = literal_sets_answer(sets, element);
    if (found ? !*found : !walk_undecided(item, element, ctx)) return false;
  }
  return true;
}

// An array's items decided by `facts` (Kinds or Literals). The run that
// decides most arrays whole (scalars of the admitted kinds, strings among
// a few texts) is stepped here, in the caller's loop; a short array costs
// no call. The first item it does not take, and everything else, goes to
// walk_items. Kept: short lists +5.5 to 7.6% without it.
template <class V>
[[gnu::always_inline]] inline bool decide_array_items(V array, const SchemaNode& item,
                                                  const JsonNode& facts, const WalkContext& ctx) {
  const size_t n = array.size();
  V element = array.first();
  size_t i = 0;
  if constexpr (V::reads_in_place) {
    if (facts.how == InPlace::Kinds) {
      i = element.skip_scalar_run(facts.kinds, n);
    } else if (const JsonTextSet& few = facts.literal_set->few; few.count) {
      i = element.skip_text_run(few, n);
    }
    if (i == n) return true;
  }
  return walk_items(element, i, n, item, facts, ctx);
}

// The one decider: a value's answer from its node's facts, in place (see
// InPlace); empty where the node's walk must tell. Inline but for the loops
// and the constraints' one-by-one tests, so the callers' loops stay small.
// Kept: records of constrained fields +9.6%, short lists +5.9 to 9.3%
// without it.
template <class V>
[[gnu::always_inline]] inline std::optional<bool> decide_in_place(const SchemaNode& node,
                                                                  const JsonNode& facts, V value,
                                                                  const WalkContext& ctx) {
  switch (facts.how) {
    case InPlace::Kinds:
      return kinds_admit(facts.kinds, value);
    case InPlace::Literals:
      return literal_answer(*facts.literal_set, value);
    case InPlace::Bounded:
      if (!kinds_admit(facts.kinds, value)) return false;
      if (std::optional<bool> held = ranges_answer(*facts.ranges, value)) return held;
      return bounded_in_place(node, facts, value, ctx);
    case InPlace::Items:
      if (value.kind() != K::Array) return kinds_admit(facts.kinds, value);
      return decide_array_items(value, *facts.item, *facts.item_facts, ctx);
    case InPlace::No:
      break;
  }
  return std::nullopt;
}

template <class V>
std::optional<bool> tag_first_answer(const SchemaNode& node, const check::PlanTagged& tagged,
                                     const JsonTaggedFacts& facts, V value,
                                     const WalkContext& ctx);

// A tagged union: the one member the tag names decides; empty when the tag's
// kind is one no tag has.
template <class V>
std::optional<bool> tagged_answer(const SchemaNode& node, const check::PlanTagged& tagged, V value,
                                  const WalkContext& ctx) {
  // Every member is a record, which refuses anything but an object.
  if (value.kind() != K::Object) return false;
  const JsonPlanPart* part = json_part(*ctx.plan);
  const JsonTaggedFacts* facts =
      part ? &part->tagged[static_cast<size_t>(&tagged - ctx.plan->tagged.data())] : nullptr;
  if (facts && facts->tag_first) {
    if (std::optional<bool> found = tag_first_answer(node, tagged, *facts, value, ctx)) {
      return *found;
    }
  }
  const V tag = last_entry(value, tagged.name, facts ? &facts->key : nullptr);
  // Every member requires the tag.
  if (!tag) return false;
  const uint64_t* member = nullptr;
  if (tag.kind() == K::Str) {
    member = tagged.str_tags.find(tag.str());
  } else if (tag.kind() == K::Int) {
    member = tagged.int_tags.find(static_cast<uint64_t>(tag.integer()));
  } else {
    return std::nullopt;
  }
  if (!member) return false;
  return walk_object_record(node.members[*member], value, ctx);
}

template <class V>
bool walk_union(const SchemaNode& node, V value, const WalkContext& ctx) {
  // Kinds and literal sets were asked on entry (decide_in_place).
  if (const JsonNode* e = entry_of(node, ctx)) {
    if (e->tagged != NO_FACT) {
      if (std::optional<bool> found = tagged_answer(node, ctx.plan->tagged[e->tagged], value, ctx)) {
        return *found;
      }
    }
    // The members before and after the one that can accept the value's kind
    // refuse it without running code.
    if (e->by_kind != NO_FACT) {
      const uint8_t member =
          json_part(*ctx.plan)->by_kind[e->by_kind].member[std::countr_zero(kind_bit(value.kind()))];
      if (member == UnionByKind::NO_MEMBER) return false;
      if (member != UnionByKind::MANY_MEMBERS) return walk(node.members[member], value, ctx);
    }
  }
  DefinitionMemo& memo = ctx.state->definition_memo;
  const uint64_t entered = memo.entered;
  for (const SchemaNode& member : node.members) {
    if (walk(member, value, ctx)) return true;
    memo.note_repeat(entered);
  }
  return false;
}

// Items from `element` (the i-th of n) of a tagged union, its facts found
// once for the array: each an object whose first key is the tag decided as
// the union's walk would decide it, any other item walked by the union.
template <class V>
bool tagged_items_hold(V element, size_t i, size_t n, const SchemaNode& tail,
                       const check::PlanTagged& tagged, const JsonTaggedFacts& facts,
                       const WalkContext& ctx) {
  for (; i < n; ++i, element = element.next()) {
    if (ctx.stopped() || !ctx.has_stack_room()) return false;
    if (element.kind() != K::Object) return false;
    const std::optional<bool> found = tag_first_answer(tail, tagged, facts, element, ctx);
    if (found ? !*found : !walk(tail, element, ctx)) return false;
  }
  return true;
}

// Items from `element` (the i-th of n) of a record whose fields walk in key
// order, each walked as walk() would: the record's facts found once for the
// array.
template <class V>
bool record_items_hold(V element, size_t i, size_t n, const SchemaNode& record,
                       const JsonRecordFacts& facts, const WalkContext& ctx) {
  for (; i < n; ++i, element = element.next()) {
    if (ctx.stopped() || !ctx.has_stack_room() || element.kind() != K::Object) return false;
    InOrderEnd end;
    const InOrder walked = walk_in_order(record, element, ctx, facts, false, end);
    if (walked == InOrder::Member) continue;
    if (walked == InOrder::NotMember ||
        !walk_object_record_rest(record, element, ctx, &facts, end)) {
      return false;
    }
  }
  return true;
}

template <class V>
bool walk_array(const SchemaNode& node, V value, const WalkContext& ctx) {
  if (!node.pattern) return false;
  std::optional<SequenceShape> shape = read_sequence_shape(*node.pattern);
  if (!shape) return false;
  // Arrays stand for lists only.
  if (node.sequence_kind != SequenceKind::List || value.kind() != K::Array) return false;
  size_t n = value.size();
  if (shape->tail ? n < shape->fixed : n != shape->fixed) return false;
  V element = value.first();
  size_t i = 0;
  for (; i < shape->fixed; ++i, element = element.next()) {
    if (!walk(shape->item(i), element, ctx)) return false;
  }
  if (i == n) return true;
  const JsonNode* tail_facts = entry_of(*shape->tail, ctx);
  // Items decided in place (list[float], list[int | str], list of literals).
  if (tail_facts && (tail_facts->how == InPlace::Kinds || tail_facts->how == InPlace::Literals)) {
    return walk_items(element, i, n, *shape->tail, *tail_facts, ctx);
  }
  const SchemaNode& tail = *shape->tail;
  if (tail_facts && tail_facts->tagged != NO_FACT && tail_facts->how == InPlace::No &&
      tail.kind == NodeKind::Union && own_code_only(ctx)) {
    const JsonTaggedFacts& facts = json_part(*ctx.plan)->tagged[tail_facts->tagged];
    if (facts.tag_first) {
      return tagged_items_hold(element, i, n, tail, ctx.plan->tagged[tail_facts->tagged], facts,
                               ctx);
    }
  }
  if (tail.kind == NodeKind::Record && !tail.fields.empty() && own_code_only(ctx)) {
    const JsonRecordFacts* facts = json_record_facts(*ctx.plan, tail);
    if (facts && facts->distinct) return record_items_hold(element, i, n, tail, *facts, ctx);
  }
  // Any other items: each asked of its facts first (a list of lists, of
  // constrained values), then walked.
  for (; i < n; ++i, element = element.next()) {
    const std::optional<bool> held =
        tail_facts ? decide_in_place(*shape->tail, *tail_facts, element, ctx) : std::nullopt;
    if (held ? !*held : !walk_undecided(*shape->tail, element, ctx)) return false;
  }
  return true;
}

template <class V>
bool match_clauses(const std::vector<KeyValueClause>& clauses, V key, V value,
                   const WalkContext& ctx) {
  DefinitionMemo& memo = ctx.state->definition_memo;
  const uint64_t entered = memo.entered;
  for (const KeyValueClause& clause : clauses) {
    if (walk(clause.key, key, ctx) && walk(clause.value, value, ctx)) return true;
    memo.note_repeat(entered);
  }
  return false;
}

// What is known of a field position's value.
enum class FieldState : uint8_t { Unwalked, Passed, Failed };

// Per field position of a record, the key of the last entry naming it (the
// empty view for none) and what is known of its value. Inline up to SMALL
// fields, most records, with only the record's own cleared; on the heap
// past them.
template <class V>
class FieldStates {
 public:
  explicit FieldStates(size_t nfields) {
    if (nfields > SMALL) {
      heap_keys_ = std::make_unique<V[]>(nfields);
      heap_states_ = std::make_unique<FieldState[]>(nfields);
      keys_ = heap_keys_.get();
      states_ = heap_states_.get();
    } else {
      std::uninitialized_fill_n(keys_, nfields, V{});
      std::fill_n(states_, nfields, FieldState::Unwalked);
    }
  }
  FieldStates(const FieldStates&) = delete;
  FieldStates& operator=(const FieldStates&) = delete;

  // Field p's last entry is the one of `key`, its value in `state`.
  void set(size_t p, V key, FieldState state) {
    keys_[p] = key;
    states_[p] = state;
  }
  V key(size_t p) const { return keys_[p]; }
  FieldState state(size_t p) const { return states_[p]; }

 private:
  static constexpr size_t SMALL = 32;
  static_assert(std::is_trivially_destructible_v<V>);
  alignas(V) unsigned char inline_keys_[SMALL * sizeof(V)];
  FieldState inline_states_[SMALL];
  std::unique_ptr<V[]> heap_keys_;
  std::unique_ptr<FieldState[]> heap_states_;
  V* keys_ = reinterpret_cast<V*>(inline_keys_);
  FieldState* states_ = inline_states_;
};

// Notes each field's last entry in `states`, from where the walk in key
// order left off: the fields it checked passed, the one it failed failed,
// every later one is unwalked. Tells how many entries name no field.
template <class V>
size_t note_last_entries(const SchemaNode& node, V value, const FieldLookup& fields,
                         InOrderEnd from, FieldStates<V>& states) {
  const size_t count = value.size();
  const size_t nfields = node.fields.size();
  // With no fields every key is undeclared, and its text is read only if a
  // clause looks at it.
  if (nfields == 0) return count;
  V key = value.first();
  size_t i = 0;
  for (; i < from.checked + (from.failed ? 1 : 0); ++i, key = key.next().next()) {
    states.set(i, key, i < from.checked ? FieldState::Passed : FieldState::Failed);
  }
  // With every field name distinct, keys that come in field order are
  // matched by one comparison each.
  const bool distinct = fields.distinct();
  size_t expected = i;
  size_t undeclared = 0;
  for (; i < count; ++i, key = key.next().next()) {
    const std::string_view text = key.str();
    if (distinct && expected < nfields && node.fields[expected].name == text) {
      states.set(expected++, key, FieldState::Unwalked);
      continue;
    }
    if (const uint64_t* pos = fields.position(text)) {
      states.set(*pos, key, FieldState::Unwalked);
      expected = static_cast<size_t>(*pos) + 1;
    } else {
      ++undeclared;
    }
  }
  return undeclared;
}

// Whether each present key holds against the field its name maps to (the
// last field of that name), its value walked unless known, and every
// required field is counted, so two fields of one name behave as they do
// for a dict.
template <class V>
bool named_fields_hold(const SchemaNode& node, const FieldLookup& fields,
                       const FieldStates<V>& states, const WalkContext& ctx) {
  size_t required_seen = 0;
  for (size_t p = 0; p < node.fields.size(); ++p) {
    const V found = states.key(p);
    if (!found) continue;
    if (states.state(p) == FieldState::Failed) return false;
    if (states.state(p) == FieldState::Unwalked && !walk(node.fields[p].node, found.next(), ctx)) {
      return false;
    }
    if (node.fields[p].required) ++required_seen;
  }
  return required_seen == fields.required_count();
}

// Whether every entry no field names holds against the clauses. Where no
// code of the user's can run, this answers for the last entries among them,
// with no search for repeats.
template <class V>
bool every_undeclared_entry_holds(const SchemaNode& node, V value, const FieldLookup& fields,
                                  const WalkContext& ctx) {
  V key = value.first();
  for (size_t j = 0, count = value.size(); j < count; ++j, key = key.next().next()) {
    if (node.fields.empty() || !fields.position(key.str())) {
      if (!match_clauses(node.clauses, key, key.next(), ctx)) return false;
    }
  }
  return true;
}

// Whether the last entry of each key no field names holds against the
// clauses, as in the dict.
template <class V>
bool last_undeclared_entries_hold(const SchemaNode& node, V value, const FieldLookup& fields,
                                  size_t undeclared, const WalkContext& ctx) {
  std::vector<V> others;
  others.reserve(undeclared);
  V key = value.first();
  for (size_t j = 0, count = value.size(); j < count; ++j, key = key.next().next()) {
    if (!fields.position(key.str())) others.push_back(key);
  }
  // Few keys: look for a later entry of the same key directly; many: a set.
  constexpr size_t FEW = 16;
  std::unordered_set<std::string_view, FxHasher> seen;
  for (size_t j = others.size(); j-- > 0;) {
    const V k = others[j];
    bool repeated = false;
    if (others.size() <= FEW) {
      for (size_t m = j + 1; m < others.size() && !repeated; ++m) {
        repeated = others[m].str() == k.str();
      }
    } else {
      repeated = !seen.insert(k.str()).second;
    }
    if (repeated) continue;
    if (!match_clauses(node.clauses, k, k.next(), ctx)) return false;
  }
  return true;
}

// A record against an object, from where its walk in key order left off.
// Each key counts by its last entry, as in the dict the document loads to:
// declared keys against their fields, the others against the clauses.
// `facts`: the record's, found once by the caller; null where the plan has
// none (no plan: the slow paths).
template <class V>
bool walk_object_record_rest(const SchemaNode& node, V value, const WalkContext& ctx,
                             const JsonRecordFacts* facts, InOrderEnd from) {
  const FieldLookup fields(node, ctx, facts);
  FieldStates<V> states(node.fields.size());
  const size_t undeclared = note_last_entries(node, value, fields, from, states);
  if (!named_fields_hold(node, fields, states, ctx)) return false;
  if (undeclared == 0) return true;
  if (node.clauses.empty()) return false;
  if (own_code_only(ctx)) {
    if (every_undeclared_entry_holds(node, value, fields, ctx)) return true;
    if (ctx.stopped()) return false;
  }
  return last_undeclared_entries_hold(node, value, fields, undeclared, ctx);
}

// Keys naming the fields in order, the common case, each value walked as
// its key is read, with no field states; where the keys diverge from the
// fields, `end` says where. `tag_known`: the first field's value is known
// to pass (a tagged union chose this member by it). Kept: the tagged union
// +5.0%, records +1.9 to 4.3% without it.
template <class V>
[[gnu::always_inline]] inline InOrder walk_in_order(const SchemaNode& node, V value,
                                                   const WalkContext& ctx,
                                                   const JsonRecordFacts& facts, bool tag_known,
                                                   InOrderEnd& end) {
  const size_t nfields = node.fields.size();
  const JsonKeyPattern* patterns = facts.keys;
  const size_t count = value.size();
  V key = value.first();
  // A local count, stored into `end` where the keys diverge: one kept in
  // `end` would live in memory across the loop. The field stepped beside
  // it, not found by its index each time.
  size_t checked = 0;
  const RecordField* field = node.fields.data();
  for (; checked < count; ++checked, ++field) {
    if (checked == nfields) {
      end = {checked, false};
      return InOrder::Diverged;
    }
    // The union compared the tag's key already, and chose this member by
    // the tag's value.
    if (tag_known && checked == 0) {
      key = key.after_string().next();
      continue;
    }
    if (!key_named(key, patterns[checked], field->name)) {
      end = {checked, false};
      return InOrder::Diverged;
    }
    // A value its facts decide is decided here, with no call.
    const V item = key.after_string();
    bool passed;
    if (const JsonFieldHow how = facts.field_how[checked]; how.how == InPlace::Kinds) {
      passed = kinds_admit(how.kinds, item);
    } else {
      const std::optional<bool> held =
          how.how != InPlace::No
              ? decide_in_place(field->node, *facts.field_facts[checked], item, ctx)
              : std::nullopt;
      passed = held ? *held : walk_undecided(field->node, item, ctx);
    }
    if (!passed) {
      if (ctx.stopped()) return InOrder::NotMember;
      end = {checked, true};
      return InOrder::Diverged;
    }
    key = item.next();
  }
  for (size_t p = checked; p < nfields; ++p) {
    if (node.fields[p].required) return InOrder::NotMember;
  }
  return InOrder::Member;
}

// A map (JsonNode::map_keys: dict[str, float], dict[str, list[int]]): true
// where every entry's key is of the map's key kinds and its value holds,
// each value asked of its facts and walked where they cannot tell; false
// where the walk stopped; empty otherwise. Every entry holding answers for
// the last entries; a failing one may be replaced by a later entry of its
// key, which the record's walk settles. A value walked early may be one a
// later entry replaces, so values are walked only where that runs no code
// of the user's; their kinds alone run none.
template <class V>
std::optional<bool> map_answer(const SchemaNode& node, uint8_t key_kinds, V value,
                               const WalkContext& ctx) {
  const SchemaNode& values = node.clauses[0].value;
  const JsonNode* value_facts = entry_of(values, ctx);
  if (!value_facts || (value_facts->how != InPlace::Kinds && !own_code_only(ctx))) return {};
  // Both lambdas kept inline: maps of short lists +0.9% and +5.8% without.
  auto entries_hold = [&](auto value_holds) __attribute__((always_inline)) {
    V key = value.first();
    for (size_t i = 0, count = value.size(); i < count; ++i) {
      if (!kinds_admit(key_kinds, key)) return false;
      const V item = key.after_string();
      if (!value_holds(item)) return false;
      key = item.next();
    }
    return true;
  };
  // Values of kinds decided alone, the common map, by one mask test.
  const bool held = value_facts->how == InPlace::Kinds
                        ? entries_hold([kinds = value_facts->kinds](V item) {
                            return kinds_admit(kinds, item);
                          })
                        : entries_hold([&](V item) __attribute__((always_inline)) {
                            const std::optional<bool> decided =
                                decide_in_place(values, *value_facts, item, ctx);
                            return decided ? *decided : walk_undecided(values, item, ctx);
                          });
  if (held) return true;
  if (ctx.stopped()) return false;
  return {};
}

// A record against an object. Keys naming the fields in order, the common
// case, have each value walked as its key is read, with no field states;
// the first key out of order, or a failed value (a later entry of its key
// may still replace it), hands what is known to the rest of the walk, so no
// value is walked twice. A map takes its shortcut first.
template <class V>
bool walk_object_record(const SchemaNode& node, V value, const WalkContext& ctx) {
  if (value.kind() != K::Object) return false;
  if (node.fields.empty()) {
    if (const JsonNode* e = entry_of(node, ctx); e && e->map_keys) {
      if (const std::optional<bool> held = map_answer(node, e->map_keys, value, ctx)) return *held;
    }
    return walk_object_record_rest(node, value, ctx, nullptr, {});
  }
  const JsonRecordFacts* facts = ctx.plan ? json_record_facts(*ctx.plan, node) : nullptr;
  InOrderEnd end;
  // A value walked early may be one a later entry replaces: only where that
  // can run no code of the user's.
  if (facts && facts->distinct && own_code_only(ctx)) {
    const InOrder walked = walk_in_order(node, value, ctx, *facts, false, end);
    if (const std::optional<bool> held = in_order_answer(walked)) return *held;
  }
  return walk_object_record_rest(node, value, ctx, facts, end);
}

// The tagged union's answer where the object's first key is the tag and
// the member it names takes the tag as its first field: that member's walk
// in key order, the tag's value known to pass. Only an object whose every
// key named the member's next field holds no later entry of the tag that
// could name another member; any other object is left to the reference
// union walk (empty), which may walk its values again: only where that runs
// no code of the user's.
template <class V>
std::optional<bool> tag_first_answer(const SchemaNode& node, const check::PlanTagged& tagged,
                                     const JsonTaggedFacts& facts, V value,
                                     const WalkContext& ctx) {
  if (!own_code_only(ctx) || value.size() == 0) return std::nullopt;
  const V key = value.first();
  if (!key_named(key, facts.key, tagged.name)) return std::nullopt;
  const V tag = key.next();
  uint64_t member = UINT64_MAX;
  if (tag.kind() == K::Str) {
    member = str_tag_member(tag, tagged, facts);
  } else if (tag.kind() == K::Int) {
    if (const uint64_t* found = tagged.int_tags.find(static_cast<uint64_t>(tag.integer()))) {
      member = *found;
    }
  }
  if (member >= 64 || !(facts.tag_first >> member & 1)) return std::nullopt;
  const SchemaNode& chosen = node.members[member];
  const JsonRecordFacts* record = facts.members[member];
  if (!record || !record->distinct) return std::nullopt;
  InOrderEnd end;
  const InOrder walked = walk_in_order(chosen, value, ctx, *record, true, end);
  if (const std::optional<bool> held = in_order_answer(walked)) return held;
  return ctx.stopped() ? std::optional<bool>(false) : std::nullopt;
}

template <class V>
bool walk_converted(const SchemaNode& node, V value, const WalkContext& ctx, bool fold_failure) {
  if (ctx.detached()) return ctx.leave_to_interpreter();
  py::Ref converted = value.to_python();
  if (!converted) {
    if (fold_failure) return ctx.fold_pending();
    // Under an Object the failed conversion is a non-member, whatever it raised.
    PyErr_Clear();
    return false;
  }
  return walk_python(node, converted.get(), ctx);
}

// A constraint decided on the JSON value itself, as the interpreter would
// decide it on the converted value; empty where that value must be made.
template <class V>
inline std::optional<bool> constraint_on_json_value(const Constraint& c, const NativeBound& native,
                                                    const re2::RE2* pattern, V value) {
  switch (c.kind) {
    case ConstraintKind::Ge:
    case ConstraintKind::Gt:
    case ConstraintKind::Le:
    case ConstraintKind::Lt: {
      if (native.type == NativeBound::Type::Other) return std::nullopt;
      std::optional<int> order;
      switch (value.kind()) {
        case K::Int:
          order = check::order_of_int(value.integer(), native);
          break;
        case K::Bool:
          order = check::order_of_int(value.boolean() ? 1 : 0, native);
          break;
        case K::Float:
          order = check::order_of_float(value.number(), native);
          break;
        case K::BigInt:
          return std::nullopt;
        default:
          // None, a str, a list or a dict against a number: no order.
          return false;
      }
      if (!order) return std::nullopt;
      return check::bound_holds(c.kind, *order);
    }
    case ConstraintKind::MinLen:
    case ConstraintKind::MaxLen: {
      uint64_t length;
      switch (value.kind()) {
        case K::Str:
          length = render::utf8_code_points(value.str());
          break;
        case K::Array:
          length = value.size();
          break;
        case K::Object:
          // Repeated keys collapse in the dict.
          return std::nullopt;
        default:
          return false;  // no length
      }
      return c.kind == ConstraintKind::MinLen ? length >= c.value : length <= c.value;
    }
    case ConstraintKind::Regex: {
      if (value.kind() != K::Str) return false;
      if (!pattern) return std::nullopt;
      const std::string_view text = value.str();
      return pattern->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(),
                            re2::RE2::UNANCHORED, nullptr, 0);
    }
    case ConstraintKind::MultipleOf:
    case ConstraintKind::Predicate:
      return std::nullopt;
  }
  return std::nullopt;
}

// Each constraint in turn: natively where `natives` can tell, else on the
// value converted at the first one that needs it, once.
template <class V>
bool walk_constraints(const SchemaNode& node, V value, const WalkContext& ctx,
                      const check::PlanBounds* natives) {
  py::Ref converted;
  WalkPath path;
  ErrorList errors;
  for (size_t i = 0; i < node.constraints.size(); ++i) {
    const Constraint& constraint = node.constraints[i];
    if (natives) {
      if (std::optional<bool> held = constraint_on_json_value(constraint, natives->bounds[i],
                                                              natives->patterns[i], value)) {
        if (!*held) return false;
        continue;
      }
    }
    if (!converted) {
      if (ctx.detached()) return ctx.leave_to_interpreter();
      converted = value.to_python();
      if (!converted) {
        // A value the constraints cannot be asked about is a non-member, whatever
        // the conversion raised.
        PyErr_Clear();
        return false;
      }
    }
    if (!check_constraint(constraint, converted.get(), path, ctx, errors,
                          natives ? &natives->bounds[i] : nullptr)) {
      return false;
    }
  }
  return true;
}

// A constrained field of a base its kind decides, answered with no call;
// empty where a constraint needs the walk (which runs no code of the user's
// for the base, so it may take the field from the start).
template <class V>
std::optional<bool> bounded_in_place(const SchemaNode& node, const JsonNode& facts, V value,
                                     const WalkContext& ctx) {
  const check::PlanBounds& natives = ctx.plan->bounds[facts.bounds];
  for (size_t i = 0; i < node.constraints.size(); ++i) {
    std::optional<bool> held = constraint_on_json_value(node.constraints[i], natives.bounds[i],
                                                        natives.patterns[i], value);
    if (!held || !*held) return held;
  }
  return true;
}

template <class V>
bool walk_constrained(const SchemaNode& node, V value, const WalkContext& ctx) {
  if (!node.child || !walk(*node.child, value, ctx)) return false;
  // The base holds: the constraints' ranges where they decide the value's
  // kind, else each constraint in turn, natively where it can be.
  const JsonNode* e = entry_of(node, ctx);
  if (e && e->ranges) {
    if (std::optional<bool> held = ranges_answer(*e->ranges, value)) return *held;
  }
  const check::PlanBounds* natives =
      e && e->bounds != NO_FACT ? &ctx.plan->bounds[e->bounds] : nullptr;
  return walk_constraints(node, value, ctx, natives);
}

template <class V>
bool walk_definition(const SchemaNode& node, V value, const WalkContext& ctx) {
  const uint64_t identity = value.identity();
  DefinitionMemo& memo = ctx.state->definition_memo;
  // Only arrays and objects can be reached again down several union members
  // at a cost worth keeping an answer for (see check/definition_memo.h).
  return check::walk_definition_once(
      memo, ctx.state->recursion_guard, ctx.state->stop, identity, node.index,
      WalkMode::CheckOnly, value.kind() == K::Array || value.kind() == K::Object,
      [](const DefinitionMemo::Answer& answer) { return answer.member; },
      [](GuardEntry) { return false; },
      [&](bool) {
        return node.index < ctx.definitions->size() &&
               walk((*ctx.definitions)[node.index], value, ctx);
      },
      [&](DefinitionMemo::Answer answer) {
        memo.remember(identity, node.index, WalkMode::CheckOnly, std::move(answer), py::Ref());
      });
}

template <class V>
bool walk(const SchemaNode& node, V value, const WalkContext& ctx) {
  if (ctx.stopped()) return false;
  // Every step past the scalar kinds may descend or run user code.
  if (node.kind >= NodeKind::Literal && !ctx.has_stack_room()) return false;
  if (const JsonNode* facts = entry_of(node, ctx)) {
    if (std::optional<bool> held = decide_in_place(node, *facts, value, ctx)) return *held;
  }
  return walk_steps(node, value, ctx);
}

template <class V>
bool walk_undecided(const SchemaNode& node, V value, const WalkContext& ctx) {
  if (ctx.stopped()) return false;
  if (node.kind >= NodeKind::Literal && !ctx.has_stack_room()) return false;
  return walk_steps(node, value, ctx);
}

// The node's own step, by its kind.
template <class V>
bool walk_steps(const SchemaNode& node, V value, const WalkContext& ctx) {
  switch (node.kind) {
    case NodeKind::Literal:
      return walk_literal(node, value, ctx);
    case NodeKind::Sequence:
      return walk_array(node, value, ctx);
    case NodeKind::Record:
      return walk_object_record(node, value, ctx);
    case NodeKind::Union:
      return walk_union(node, value, ctx);
    case NodeKind::Intersection: {
      DefinitionMemo& memo = ctx.state->definition_memo;
      const uint64_t entered = memo.entered;
      for (const SchemaNode& member : node.members) {
        if (!walk(member, value, ctx)) return false;
        memo.note_repeat(entered);
      }
      return true;
    }
    case NodeKind::Complement:
      return node.child && !walk(*node.child, value, ctx);
    case NodeKind::Instance:
      if (!ctx.constant(node.index)) return false;
      return walk_converted(node, value, ctx, true);
    case NodeKind::Object:
      return walk_converted(node, value, ctx, false);
    case NodeKind::Constrained:
      return walk_constrained(node, value, ctx);
    case NodeKind::DefinitionRef:
      return walk_definition(node, value, ctx);
    default: {
      std::optional<uint8_t> mask = json_kind_mask(node.kind);
      return mask && kinds_admit(*mask, value);
    }
  }
}

// A new Python object equal to the value: lists, and dicts whose repeated key
// keeps its first position and its last value.
template <class V>
py::Ref to_python(V value) {
  switch (value.kind()) {
    case K::Null:
      return py::none();
    case K::Bool:
      return py::boolean(value.boolean());
    case K::Int:
      return py::Ref::steal(PyLong_FromLongLong(value.integer()));
    case K::BigInt:
      return value.big_to_python();
    case K::Float:
      return py::Ref::steal(PyFloat_FromDouble(value.number()));
    case K::Str:
      return json_str(value.str(), false);
    case K::Array: {
      py::require_stack_room("reading JSON");
      py::Ref list = py::Ref::steal(PyList_New(0));
      if (!list) return {};
      V item = value.first();
      for (size_t i = 0; i < value.size(); ++i, item = item.next()) {
        py::Ref converted = to_python(item);
        if (!converted || PyList_Append(list.get(), converted.get()) < 0) return {};
      }
      return list;
    }
    case K::Object: {
      py::require_stack_room("reading JSON");
      py::Ref dict = py::Ref::steal(PyDict_New());
      if (!dict) return {};
      V key = value.first();
      for (size_t i = 0; i < value.size(); ++i, key = key.next().next()) {
        py::Ref converted = to_python(key.next());
        if (!converted) return {};
        py::Ref text = to_python(key);
        if (!text || PyDict_SetItem(dict.get(), text.get(), converted.get()) < 0) return {};
      }
      return dict;
    }
  }
  py::fault("unknown JSON value kind");
}

}  // namespace tarmelix::json::walk_impl
