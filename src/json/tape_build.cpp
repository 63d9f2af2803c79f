#include "json/tape_build.h"

#include "json/string_cache.h"
#include "json/tape_walk.h"
#include "py/collector_pause.h"

namespace tarmelix::json {

namespace {

// Reads the tape only through SimdTapeView, stepping with it.
class TapeBuilder {
 public:
  explicit TapeBuilder(const FieldNameTable* names, bool throw_unknown = false)
      : names_(names), throw_unknown_(throw_unknown) {}

  py::Ref value(SimdTapeView v) {
    switch (v.type()) {
      case TAPE_STRING:
        return text(v);
      case TAPE_INT64:
        return py::Ref::steal(PyLong_FromLongLong(v.integer()));
      case TAPE_UINT64:
        return py::Ref::steal(PyLong_FromUnsignedLongLong(v.unsigned_integer()));
      case TAPE_DOUBLE:
        return py::Ref::steal(PyFloat_FromDouble(v.number()));
      case TAPE_TRUE:
        return py::boolean(true);
      case TAPE_FALSE:
        return py::boolean(false);
      case TAPE_ARRAY:
        return list(v);
      case TAPE_OBJECT:
        return dict(v);
      case TAPE_NULL:
        return py::none();
      default:
        return unknown_type();
    }
  }

  py::Ref key(SimdTapeView k) {
    if (!k.is_string()) return unknown_type();
    uint32_t expected = FieldNameTable::NO_ENTRY;
    return key_text(k.str(), expected);
  }

  py::Ref unknown_type() const {
    if (throw_unknown_) unknown_tape_type();
    return unknown_type_error();
  }
  static py::Ref unknown_type_error() {
    PyErr_SetString(PyExc_ValueError, "a JSON tape word of a type the builder does not know");
    return {};
  }

 private:
  // The parser checked the UTF-8, and its string buffer keeps slack past
  // every text. (With the fast roads off no document reaches this builder.)
  static py::Ref text(SimdTapeView v) {
    const std::string_view s = v.str();
    return json_str(s.data(), s.size(), false);
  }

  // A key; `expected` is the entry of the field name it is likely to be (the
  // one after the dict's previous key in its record), updated for the next.
  py::Ref key_text(std::string_view s, uint32_t& expected) {
    const char* p = s.data();
    const size_t n = s.size();
    if (n > CACHED_TEXT_BYTES) {
      expected = FieldNameTable::NO_ENTRY;
      return json_str(p, n, true);
    }
    if (names_) {
      FieldNameTable::Found found = names_->expected(expected, p, n);
      if (found.name) {
        expected = found.next;
        return py::Ref::borrow(found.name);
      }
    }
    const uint64_t hash = short_text_hash(p, n);
    if (names_) {
      FieldNameTable::Found found = names_->find(p, n, hash);
      expected = found.next;
      if (found.name) return py::Ref::borrow(found.name);
    }
    return json_str(p, n, true, &hash);
  }

  // Each item's step is the view's, which knows its width: a type it does
  // not know throws UnknownTapeType there, as value() meets it first.
  py::Ref list(SimdTapeView v) {
    const size_t n = v.size();
    // No collection runs during the build (below), so no finalizer can
    // reach the list before every item is set.
    py::Ref made = py::Ref::steal(PyList_New(static_cast<Py_ssize_t>(n)));
    if (!made) return {};
    SimdTapeView item = v.first();
    for (size_t i = 0; i < n; ++i, item = item.next()) {
      py::Ref built = value(item);
      if (!built) return {};
      PyList_SET_ITEM(made.get(), static_cast<Py_ssize_t>(i), built.release());
    }
    return made;
  }

  py::Ref dict(SimdTapeView v) {
    const size_t n = v.size();
    py::Ref made = py::Ref::steal(_PyDict_NewPresized(static_cast<Py_ssize_t>(n)));
    if (!made) return {};
    uint32_t expected = FieldNameTable::NO_ENTRY;
    // In document order: a repeated key keeps its first position and takes
    // its last value.
    SimdTapeView k = v.first();
    for (size_t i = 0; i < n; ++i) {
      if (!k.is_string()) return unknown_type();
      py::Ref key = key_text(k.str(), expected);
      if (!key) return {};
      const SimdTapeView item = k.after_string();
      py::Ref built = value(item);
      if (!built || PyDict_SetItem(made.get(), key.get(), built.get()) < 0) return {};
      k = item.next();
    }
    return made;
  }

  const FieldNameTable* names_;
  bool throw_unknown_;
};

}  // namespace

py::Ref build_from_tape(const SimdTape& tape, size_t at, const FieldNameTable* names) {
  py::require_interpreter();
  // The build makes only acyclic containers and calls no Python code.
  py::CollectorPaused paused;
  TapeBuilder builder(names);
  try {
    return builder.value(SimdTapeView(&tape, at));
  } catch (const UnknownTapeType&) {
    // Counting a saturated container's children, or a step past a value, met it.
    return TapeBuilder::unknown_type_error();
  }
}

py::Ref convert_from_tape(const SimdTape& tape, size_t at) {
  if (!py::stack_has_room(TAPE_BUILD_STACK)) {
    return tape_to_python_by_levels(SimdTapeView(&tape, at));
  }
  py::CollectorPaused paused;
  return TapeBuilder(nullptr, true).value(SimdTapeView(&tape, at));
}

py::Ref build_key_from_tape(const SimdTape& tape, size_t at, const FieldNameTable* names) {
  py::require_interpreter();
  return TapeBuilder(names).key(SimdTapeView(&tape, at));
}

}  // namespace tarmelix::json
