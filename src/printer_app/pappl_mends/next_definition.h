// SPDX-License-Identifier: Apache-2.0
// The library's own definition of a function that the program defines in
// its place (the mends of PAPPL 1.3, mends.h): the next one after the
// program's in the order the dynamic linker looks them up, or null when no
// library has it (wrapped_functions.h refuses to start then).
#pragma once

#include <dlfcn.h>

namespace qv::printer_app {

template <typename F>
F next_definition(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace qv::printer_app
