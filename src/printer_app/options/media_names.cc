// SPDX-License-Identifier: Apache-2.0
#include "printer_app/options/media_names.h"

#include <cstdio>
#include <cstring>

namespace qv::printer_app {

namespace {

// Replaces media size names no longer in use with their current ones, by exact match against a
// small table. A printer's data is read into a local struct, renamed there, and handed back only
// where a name changed.
struct renamed {
  const char* was;
  const char* is;
};
constexpr renamed renamed_media[] = {{"custom_continuous_8.5x12in", fanfold_12}};

// Renames `name` in place; true when it was an earlier name.
bool rename(char* name, size_t size) {
  const char* now = current_media_name(name);
  // current_media_name returns the very pointer it was given when nothing matches, so comparing
  // pointers is enough.
  if (now == name) return false;
  std::snprintf(name, size, "%s", now);
  return true;
}

}  // namespace

const char* current_media_name(const char* name) {
  if (!name) return name;
  for (const renamed& r : renamed_media) {
    if (std::strcmp(name, r.was) == 0) return r.is;
  }
  return name;
}

void rename_stored_media(pappl_printer_t* printer) {
  pappl_pr_driver_data_t data;
  if (!papplPrinterGetDriverData(printer, &data)) return;
  bool ready = false;
  for (int i = 0; i < data.num_source; ++i)
    ready |= rename(data.media_ready[i].size_name, sizeof data.media_ready[i].size_name);
  // Set once after the loop, because the call takes the whole array of sources.
  if (ready) papplPrinterSetReadyMedia(printer, data.num_source, data.media_ready);
  if (rename(data.media_default.size_name, sizeof data.media_default.size_name)) {
    papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "The default media is now called %s.",
                    data.media_default.size_name);
    papplPrinterSetDriverDefaults(printer, &data, 0, nullptr);
  }
}

}  // namespace qv::printer_app
