// The description of each constraint kind against the code that acts on it:
// the kinds of value it names as decided natively are those the native
// decider answers, and no others.
#include <gtest/gtest.h>

#include <re2/re2.h>

#include "check/constraints.h"
#include "check/native_bound.h"
#include "schema/constraint_kind.h"
#include "schema/full_match.h"

namespace tarmelix {
namespace {

py::Ref eval(const char* expression) {
  py::Ref globals = py::Ref::steal(PyDict_New());
  py::Ref value =
      py::Ref::steal(PyRun_String(expression, Py_eval_input, globals.get(), globals.get()));
  if (!value) PyErr_Print();
  return value;
}

constexpr ConstraintKind ALL_KINDS[] = {
    ConstraintKind::Ge,         ConstraintKind::Gt,        ConstraintKind::Le,
    ConstraintKind::Lt,         ConstraintKind::MinLen,    ConstraintKind::MaxLen,
    ConstraintKind::MultipleOf, ConstraintKind::Predicate, ConstraintKind::Regex,
};

TEST(ConstraintKind, NativeKindsAreThoseTheDeciderAnswers) {
  Constants constants;
  constants.push_back(eval("3"));
  const std::unique_ptr<re2::RE2> pattern = compile_full_match("a.*", nullptr);
  ASSERT_TRUE(pattern);
  // Each value with the kinds it belongs to.
  const std::pair<const char*, uint8_t> values[] = {
      {"5", schema::NATIVE_NUMBERS},
      {"True", schema::NATIVE_NUMBERS},
      {"2.5", schema::NATIVE_NUMBERS},
      {"'ab'", schema::NATIVE_TEXTS},
      {"[1]", schema::NATIVE_SIZED},
      {"(1,)", schema::NATIVE_SIZED},
      {"{1: 2}", schema::NATIVE_SIZED},
      {"b'x'", schema::NATIVE_SIZED},
      {"None", 0},
      {"type('I', (int,), {})(4)", 0},
      {"type('S', (str,), {})('ab')", 0},
  };
  for (ConstraintKind kind : ALL_KINDS) {
    const schema::ConstraintKindFacts facts = schema::constraint_kind_facts(kind);
    // A length of 1, the pool's 3 for a constant.
    Constraint c = Constraint::with_value(kind, facts.operand == schema::ConstraintOperand::Length);
    if (facts.operand == schema::ConstraintOperand::Pattern) c = Constraint::regex("a.*");
    const check::NativeBound native = check::make_native_bound(c, constants);
    for (const auto& [expression, kinds] : values) {
      py::Ref value = eval(expression);
      ASSERT_TRUE(value) << expression;
      const std::optional<bool> answer =
          check::constraint_on_exact_value(c, native, pattern.get(), value.get());
      EXPECT_EQ(answer.has_value(), (facts.native & kinds) != 0)
          << "kind " << static_cast<int>(kind) << ", value " << expression;
    }
  }
}

}  // namespace
}  // namespace tarmelix
