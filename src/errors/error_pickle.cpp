#include "errors/error_pickle.h"

#include <optional>

#include "errors/validation_error.h"
#include "py/error.h"
#include "py/once.h"
#include "py/trap.h"

namespace tarmelix::errors {

namespace {

const char RESTORE_DOC[] =
    "_restore_validation_error(*args)\n"
    "--\n"
    "\n"
    "Remake a pickled `ValidationError` from its `args`; pickle then restores\n"
    "its attributes.";

// A subclass keeps the default reduction: it names its own class, which
// the restoring function would not make.
py::Ref default_reduce(PyObject* self) {
  py::Ref method = py::Ref::steal(PyObject_GetAttrString(PyExc_BaseException, "__reduce__"));
  if (!method) return {};
  return py::Ref::steal(PyObject_CallOneArg(method.get(), self));
}

py::Ref reduce(PyObject* self) {
  PyObject* type = validation_error_type();
  if (!type) return {};
  if (reinterpret_cast<PyObject*>(Py_TYPE(self)) != type) return default_reduce(self);
  PyObject* restore = validation_error_restorer();
  if (!restore) return {};
  py::Ref args = py::Ref::steal(PyException_GetArgs(self));
  if (!args) return {};
  py::Ref state = py::Ref::steal(PyObject_GetAttrString(self, "__dict__"));
  if (!state) return {};
  return py::Ref::steal(PyTuple_Pack(3, restore, args.get(), state.get()));
}

PyObject* reduce_entry(PyObject* self, PyObject*) noexcept {
  return py::trap_object([&] { return reduce(self); });
}

PyObject* restore_entry(PyObject*, PyObject* args) noexcept {
  return py::trap_object([&] {
    PyObject* type = validation_error_type();
    if (!type) return py::Ref();
    return py::Ref::steal(PyObject_Call(type, args, nullptr));
  });
}

// The interpreter keeps pointers to both for the life of the process.
PyMethodDef reduce_def = {"__reduce__", reduce_entry, METH_NOARGS, nullptr};
PyMethodDef restore_def = {RESTORE_FUNCTION_NAME, restore_entry, METH_VARARGS, RESTORE_DOC};

// Leaked on purpose: the function outlives every module object that holds it.
py::OnceCell<py::Ref>& restorer_cell() {
  static auto* cell = new py::OnceCell<py::Ref>();
  return *cell;
}

}  // namespace

bool add_reduce_method(PyObject* type) {
  py::Ref method = py::Ref::steal(
      PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(type), &reduce_def));
  return method && PyObject_SetAttrString(type, "__reduce__", method.get()) == 0;
}

PyObject* validation_error_restorer() {
  const py::Ref* function = restorer_cell().get_or_init([]() -> std::optional<py::Ref> {
    // The module's name as the package imports it, as the Validator type names it.
    py::Ref module_name = py::Ref::steal(PyUnicode_InternFromString("tarmelix._tarmelix"));
    if (!module_name) return std::nullopt;
    py::Ref made =
        py::Ref::steal(PyCMethod_New(&restore_def, nullptr, module_name.get(), nullptr));
    if (!made) return std::nullopt;
    return made;
  });
  return function ? function->get() : nullptr;
}

}  // namespace tarmelix::errors
