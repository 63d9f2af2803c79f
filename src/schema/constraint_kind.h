// The refinements a Constrained node holds, and what each kind of them is:
// its operand, whether checking it can run code of the user's, and which
// kinds of value it is decided on natively. A decision that holds for kinds
// in general (remapping pool indices, whether a walk runs only our own code)
// asks the description here; a switch over the kinds lists every one with no
// default, so the compiler names each place a new kind must be decided.
#pragma once

#include <cstdint>

namespace tarmelix::schema {

enum class ConstraintKind : uint8_t {
  Ge = 0,
  Gt = 1,
  Le = 2,
  Lt = 3,
  MinLen = 4,
  MaxLen = 5,
  MultipleOf = 6,
  Predicate = 7,
  Regex = 8,
};

// What a Constraint's operand is.
enum class ConstraintOperand : uint8_t {
  Constant,  // `value`, a pool index: the bound, the divisor or the predicate
  Length,    // `value`, a length in items or code points
  Pattern,   // `pattern`, the regular expression's UTF-8 text
};

// Whether checking a constraint on a value of a built-in type (every JSON
// value is one) can run code of the user's, through its operand.
enum class OperandCode : uint8_t {
  Never,
  // Unless the constant is an exact int or float: the interpreter's own
  // comparison or arithmetic then, a method of the user's otherwise.
  UnlessExactNumber,
  Always,  // the predicate is the user's code
};

// Kinds of value a constraint is decided on natively, with no Python call
// (a bound only where it is an exact int or float).
inline constexpr uint8_t NATIVE_NUMBERS = 1 << 0;  // an int of the int64 range, a bool, a float
inline constexpr uint8_t NATIVE_TEXTS = 1 << 1;    // a str (exact, for a Python value)
// An exact list, tuple, dict or bytes; a JSON array (a JSON object's repeated
// keys collapse in its dict, so its length waits for the dict).
inline constexpr uint8_t NATIVE_SIZED = 1 << 2;

struct ConstraintKindFacts {
  ConstraintOperand operand;
  OperandCode operand_code;
  // Whether checking it on a Python value may call the value's own methods
  // (a subclass's comparison, __len__ or __mod__).
  bool calls_value;
  uint8_t native;  // NATIVE_* bits
};

constexpr ConstraintKindFacts constraint_kind_facts(ConstraintKind kind) {
  using enum ConstraintOperand;
  using enum OperandCode;
  switch (kind) {
    case ConstraintKind::Ge:
    case ConstraintKind::Gt:
    case ConstraintKind::Le:
    case ConstraintKind::Lt:
      return {Constant, UnlessExactNumber, true, NATIVE_NUMBERS};
    case ConstraintKind::MinLen:
    case ConstraintKind::MaxLen:
      return {Length, Never, true, NATIVE_TEXTS | NATIVE_SIZED};
    case ConstraintKind::MultipleOf:
      return {Constant, UnlessExactNumber, true, 0};
    case ConstraintKind::Predicate:
      return {Constant, Always, true, 0};
    case ConstraintKind::Regex:
      // The text is read from the str's own storage, a subclass's included.
      return {Pattern, Never, false, NATIVE_TEXTS};
  }
  return {Constant, Always, true, 0};
}

}  // namespace tarmelix::schema
