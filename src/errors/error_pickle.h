// How a ValidationError crosses pickle. The type's module, `_tarmelix`, cannot
// be imported by that name, so the type's __reduce__ names a function of
// `tarmelix._tarmelix` that remakes the error from its args; pickle then sets
// the attributes from the instance dict. A loading process that has not
// imported the module imports it then.
#pragma once

#include "py/ref.h"

namespace tarmelix::errors {

// The name the module holds the restoring function under (not public).
inline constexpr const char RESTORE_FUNCTION_NAME[] = "_restore_validation_error";

// Adds __reduce__ to the newly made ValidationError type. False with the
// error set.
bool add_reduce_method(PyObject* type);

// The restoring function, made once per process so every module object holds
// the one pickle finds by name. Borrowed; null with the error set.
PyObject* validation_error_restorer();

}  // namespace tarmelix::errors
