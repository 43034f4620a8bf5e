// SPDX-License-Identifier: Apache-2.0
#include "printer_app/pappl_mends/wrapped_functions.h"

#include <dlfcn.h>

#include <cstdio>

namespace qv::printer_app {

namespace {

// The object (program or library) that holds `address`, null when none.
const void* object_of(const void* address) {
  // dladdr finds nothing for an address outside the loaded objects, which gives null here as a
  // null address does.
  Dl_info info{};
  return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}

}  // namespace

bool wrappers_in_force(const char* const* names, size_t count, char* why, size_t why_size) {
  // This function's own address stands for the program: a name found in the object with the same
  // load base is the program's own.
  const void* program = object_of(reinterpret_cast<const void*>(&wrappers_in_force));
  for (size_t i = 0; i < count; ++i) {
    const void* found = dlsym(RTLD_DEFAULT, names[i]);
    if (!found) {
      std::snprintf(why, why_size, "no function %s is found, the program's or a library's",
                    names[i]);
      return false;
    }
    // A definition the program does not export is missing from its dynamic symbols, so the lookup
    // passes it by and lands in a library.
    if (object_of(found) != program) {
      std::snprintf(why, why_size, "%s is the library's, not the program's (not exported)",
                    names[i]);
      return false;
    }
    if (!dlsym(RTLD_NEXT, names[i])) {
      std::snprintf(why, why_size, "the libraries have no %s of their own", names[i]);
      return false;
    }
  }
  return true;
}

}  // namespace qv::printer_app
