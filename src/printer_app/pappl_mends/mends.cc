// SPDX-License-Identifier: Apache-2.0
#include "printer_app/pappl_mends/mends.h"

#include <algorithm>

#include "printer_app/pappl_mends/wrapped_functions.h"

namespace qv::printer_app {

// Flattens the table of mends into one list of distinct function names, which wrappers_in_force
// then checks.
std::vector<std::string> wrapped_functions() {
  std::vector<std::string> names;
  for (const pappl_mend& mend : pappl_mends) {
    for (const char* name : mend.functions) {
      // Unused slots are null, so a row without functions adds nothing.
      if (!name) break;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

bool pappl_mends_in_force(char* why, size_t why_size) {
  const std::vector<std::string> names = wrapped_functions();
  std::vector<const char*> list;
  // These pointers borrow from names, which must stay unchanged until the check returns.
  for (const std::string& name : names) list.push_back(name.c_str());
  return wrappers_in_force(list.data(), list.size(), why, why_size);
}

}  // namespace qv::printer_app
