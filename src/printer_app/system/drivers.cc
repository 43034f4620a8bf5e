// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/drivers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "graphics/raster_language.h"
#include "printer_app/options/app_state.h"
#include "printer_app/devices/device_rules.h"
#include "printer_app/filters/filter_run.h"
#include "printer_app/options/job_options.h"
#include "printer_app/options/media_names.h"
#include "printer_app/devices/parallel_device.h"
#include "printer_app/web/printer_icons.h"
#include "printer_app/filters/raster_driver.h"
#include "printer_app/filters/test_page.h"

namespace qv::printer_app {

namespace {

pappl_pr_driver_t driver_of(const printer_family& f) {
  return {f.driver_name, f.driver_description, f.device_id, nullptr};
}

}  // namespace

pappl_pr_driver_t drivers[family_count] = {driver_of(families[0]), driver_of(families[1]),
                                           driver_of(families[2])};

namespace {

constexpr const char* letter = "na_letter_8.5x11in";
constexpr const char* a4 = "iso_a4_210x297mm";
// Fanfold paper on the tractor, the dot-matrix printers' usual feed, in
// its two usual lengths; the 12 in form has a standard name (media_names.h).
constexpr const char* continuous = "custom_continuous_8.5x11in";
constexpr const char* continuous_12 = fanfold_12;

// The job's document, copied to the device `copies` times.
bool copy_document(pappl_job_t* job, int fd, job_output* out, const void*) {
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 0, false);
  const int copies = options && options->copies > 0 ? options->copies : 1;
  papplJobDeletePrintOptions(options);
  char buffer[65536];
  for (int copy = 0; copy < copies; ++copy) {
    if (lseek(fd, 0, SEEK_SET) != 0)
      return fail_job(job, "Unable to read the document again: %s", std::strerror(errno));
    ssize_t bytes;
    while ((bytes = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (bytes < 0) {
        if (errno == EINTR) continue;
        return fail_job(job, "Unable to read the document: %s", std::strerror(errno));
      }
      if (write_output(out, buffer, static_cast<size_t>(bytes)) < 0) return false;
    }
  }
  // The application's own test page has sheets it knows; a client's
  // stream is passed on unread, its pages uncounted.
  if (is_test_page_file(papplJobGetFilename(job))) {
    papplJobSetImpressions(job, copies * test_page_sheets);
    papplJobSetImpressionsCompleted(job, copies * test_page_sheets);
  }
  return true;
}

bool print_raw_file(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  return run_filter(job, device, copy_document, nullptr);
}

// Only the parallel port tells its state; other devices are asked nothing,
// so that a status request never opens a file or a network printer. The
// port is asked directly, not through papplPrinterOpenDevice: in PAPPL 1.3
// the close of that device can free it under a job just started.
bool update_status(pappl_printer_t* printer) {
  const char* uri = papplPrinterGetDeviceURI(printer);
  if (!uri || std::strncmp(uri, "parallel:", 9) != 0) return true;
  const pappl_preason_t reasons = parallel_status_of(uri);
  if (reasons == parallel_busy) return true;  // a job has it; keep what is shown
  papplPrinterSetReasons(printer, reasons, parallel_managed_reasons() & ~reasons);
  return true;
}

// The dot-matrix printers sound their bell; the LaserJet shows the message
// (or its name) on its panel, by PJL's ready message.
void identify(pappl_printer_t* printer, pappl_identify_actions_t actions, const char* message) {
  const bool sound = actions & PAPPL_IDENTIFY_ACTIONS_SOUND;
  const bool display = actions & PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  if (!sound && !display) return;
  pappl_device_t* device = papplPrinterOpenDevice(printer);
  if (!device) return;
  if (sound) papplDeviceWrite(device, "\a", 1);
  if (display) {
    char text[64];
    std::snprintf(text, sizeof text, "%s",
                  message && *message ? message : papplPrinterGetName(printer));
    for (char* c = text; *c; ++c) {
      if (*c == '"' || static_cast<unsigned char>(*c) < 0x20) *c = ' ';
    }
    papplDevicePrintf(device, "\x1b%%-12345X@PJL RDYMSG DISPLAY=\"%s\"\r\n\x1b%%-12345X", text);
  }
  papplPrinterCloseDevice(printer);
}

void set_media(pappl_pr_driver_data_t* data, const printer_family& family) {
  const bool dot_matrix = family.tractor_feed;
  const char* default_media = family.default_media;
  data->num_media = 0;
  data->media[data->num_media++] = letter;
  data->media[data->num_media++] = a4;
  if (dot_matrix) {
    data->media[data->num_media++] = continuous;
    data->media[data->num_media++] = continuous_12;
  }
  data->num_source = 1;
  data->source[0] = dot_matrix ? "tractor" : "main";
  // What the printer cannot reach (PAPPL keeps one margin for left and
  // right and one for top and bottom, for every size): a client lays its
  // page out inside them, and print-scaling fits a picture to them
  // (image_scaling.h).
  const even_margins margins = even_margins_of(family);
  data->left_right = margins.left_right;
  data->bottom_top = margins.bottom_top;
  data->borderless = false;
  pappl_media_col_t& ready = data->media_ready[0];
  ready.left_margin = ready.right_margin = margins.left_right;
  ready.top_margin = ready.bottom_margin = margins.bottom_top;
  std::snprintf(ready.size_name, sizeof ready.size_name, "%s", default_media);
  std::snprintf(ready.source, sizeof ready.source, "%s", data->source[0]);
  std::snprintf(ready.type, sizeof ready.type, "%s", "stationery");
  if (pwg_media_t* pwg = pwgMediaForPWG(default_media)) {
    ready.size_width = pwg->width;
    ready.size_length = pwg->length;
  }
  data->num_type = 1;
  data->type[0] = "stationery";
  data->media_default = ready;
}

void add_vendor_attributes(pappl_pr_driver_data_t* data, ipp_t* attrs) {
  data->num_vendor = 3;
  data->vendor[0] = lines_attribute;
  data->vendor[1] = margin_attribute;
  data->vendor[2] = input_attribute;
  char name[64];
  std::snprintf(name, sizeof name, "%s-supported", lines_attribute);
  ippAddRange(attrs, IPP_TAG_PRINTER, name, lines_lowest, lines_highest);
  std::snprintf(name, sizeof name, "%s-default", lines_attribute);
  ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, name, lines_default);
  std::snprintf(name, sizeof name, "%s-supported", margin_attribute);
  ippAddRange(attrs, IPP_TAG_PRINTER, name, 0, margin_highest);
  std::snprintf(name, sizeof name, "%s-default", margin_attribute);
  ippAddInteger(attrs, IPP_TAG_PRINTER, IPP_TAG_INTEGER, name, margin_default);
  const char* inputs[] = {input_utf8, input_bytes};
  std::snprintf(name, sizeof name, "%s-supported", input_attribute);
  ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), name, 2, nullptr, inputs);
  std::snprintf(name, sizeof name, "%s-default", input_attribute);
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), name, nullptr, input_utf8);
}

}  // namespace

bool driver_callback(pappl_system_t* system, const char* driver_name, const char* device_uri,
                     const char*, pappl_pr_driver_data_t* data, ipp_t** attrs, void*) {
  const printer_family* family = family_of_driver(driver_name);
  if (!family) return false;
  char why[512];
  if (!device_allowed(device_uri, why, sizeof why)) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "%s", why);
    return false;
  }
  data->printfile_cb = print_raw_file;
  data->rstartjob_cb = raster_start_job;
  data->rendjob_cb = raster_end_job;
  data->rstartpage_cb = raster_start_page;
  data->rendpage_cb = raster_end_page;
  data->rwriteline_cb = raster_write_line;
  data->status_cb = update_status;
  data->identify_cb = identify;
  data->identify_supported =
      family->panel_display ? PAPPL_IDENTIFY_ACTIONS_DISPLAY : PAPPL_IDENTIFY_ACTIONS_SOUND;
  data->identify_default = data->identify_supported;
  data->testpage_cb = test_page_file;
  set_printer_icons(data);

  data->format = native_format(*family);
  std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s",
                family->driver_description);
  data->ppm = family->pages_per_minute;
  data->kind = PAPPL_KIND_DOCUMENT;
  data->color_supported = PAPPL_COLOR_MODE_MONOCHROME;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  data->content_default = PAPPL_CONTENT_TEXT;
  data->quality_default = IPP_QUALITY_NORMAL;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  // Page images come as 8-bit gray, which the raster callbacks dither;
  // clients' rasters at the resolution of the family's graphics (120 x 72
  // dpi on the dot-matrix printers, 300 dpi on the LaserJet), the default,
  // or at 150 or 300 dpi square, which clients built for square dots ask
  // for, averaged or repeated onto the family's grid (raster_printer.h);
  // JPEG and PNG laid out on square dots (image_filter.h).
  // 8-bit gray is what they ask for; a client's 1-bit or 8-bit black or
  // gray prints as well (raster_file.h reads each page's own header).
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  const graphics::raster_language& graphics = graphics::raster_language_of(family->id);
  // In rising order: PAPPL's urf-supported names the last two.
  data->num_resolution = 0;
  if (graphics.dpi_x != graphics.dpi_y) {
    data->x_resolution[data->num_resolution] = graphics.dpi_x;
    data->y_resolution[data->num_resolution++] = graphics.dpi_y;
  }
  for (const int square : {150, 300}) {
    data->x_resolution[data->num_resolution] = square;
    data->y_resolution[data->num_resolution++] = square;
  }
  data->x_default = graphics.dpi_x;
  data->y_default = graphics.dpi_y;

  set_media(data, *family);

  *attrs = ippNew();
  add_vendor_attributes(data, *attrs);
  return true;
}

bool speaks_command_set(const printer_family& family, const char* command_sets) {
  for (const char* p = command_sets; *p;) {
    while (*p == ',' || *p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ',') ++end;
    const char* last = end;
    while (last > p && last[-1] == ' ') --last;
    const size_t n = static_cast<size_t>(last - p);
    for (const char* const* set = family.command_sets; n > 0 && *set; ++set) {
      if (std::strlen(*set) == n && std::strncmp(*set, p, n) == 0) return true;
    }
    p = end;
  }
  return false;
}

const printer_family* family_of_device_id(const char* device_id) {
  cups_option_t* pairs = nullptr;
  const int n = papplDeviceParseID(device_id, &pairs);
  const char* cmd = cupsGetOption("COMMAND SET", n, pairs);
  if (!cmd) cmd = cupsGetOption("CMD", n, pairs);
  const printer_family* found = nullptr;
  for (const family_id id : autoadd_preference) {
    if (cmd && !found && speaks_command_set(family_of(id), cmd)) found = &family_of(id);
  }
  cupsFreeOptions(n, pairs);
  return found;
}

const char* autoadd_callback(const char*, const char*, const char* device_id, void*) {
  const printer_family* family = family_of_device_id(device_id);
  return family ? family->driver_name : nullptr;
}

bool print_raw(pappl_job_t* job, pappl_device_t* device, void* data) {
  return run_filter(job, device, copy_document, data);
}

bool family_prints(const printer_family* family, const char* format) {
  if (!format) return false;
  for (const char* f : printed_formats) {
    if (std::strcmp(f, format) == 0) return true;
  }
  return family && std::strcmp(native_format(*family), format) == 0;
}

bool format_printed(const char* format) {
  for (const printer_family& family : families) {
    if (family_prints(&family, format)) return true;
  }
  return false;
}

bool vendor_defaults_valid(pappl_printer_t* printer, int num_vendor, cups_option_t* vendor) {
  for (int i = 0; i < num_vendor; ++i) {
    char why[256];
    if (!check_option_value(vendor[i].name, vendor[i].value, why, sizeof why)) {
      papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Default refused: %s", why);
      return false;
    }
  }
  return true;
}

}  // namespace qv::printer_app
