// SPDX-License-Identifier: Apache-2.0
// The three drivers, one per printer family: quivan_epson, quivan_ibm and
// quivan_hp. Each declares the family's native format, its media and the
// job options as vendor attributes; text jobs go through the text filter
// (text_filter.h), page images through the raster callbacks
// (raster_driver.h), jobs in the native format pass to the device unchanged.
#pragma once

#include <pappl/pappl.h>

#include "printer/family.h"
#include "printer_app/options/driver_names.h"

namespace qv::printer_app {

// The drivers' table for the main loop.
extern pappl_pr_driver_t drivers[family_count];

// The main loop's driver callback; refuses a device that device_allowed
// refuses (device_rules.h), with the reason in the log.
bool driver_callback(pappl_system_t* system, const char* driver_name, const char* device_uri,
                     const char* device_id, pappl_pr_driver_data_t* data, ipp_t** attrs,
                     void* cb_data);

// True when the comma-separated `command_sets` of a device ID (its CMD or
// COMMAND SET value) hold one of the family's command sets as a whole
// token: ESCP is not ESCPL2, PCL is not PCLXL.
bool speaks_command_set(const printer_family& family, const char* command_sets);

// A device that speaks several of the languages is given the LaserJet's
// driver first, then Epson's, then the Proprinter's.
inline constexpr family_id autoadd_preference[] = {family_id::hp, family_id::epson, family_id::ibm};

// The family whose language an IEEE 1284 device ID's command set names, by
// autoadd_preference, or nullptr.
const printer_family* family_of_device_id(const char* device_id);

// The driver for a device's IEEE 1284 ID (its command set), or nullptr.
const char* autoadd_callback(const char* device_info, const char* device_uri, const char* device_id,
                             void* data);

// The MIME filter that copies a job's document to the device unchanged,
// `copies` times; `data` is a filter_data (app_state.h).
bool print_raw(pappl_job_t* job, pappl_device_t* device, void* data);

// The document formats the drivers print besides each family's native
// format; PAPPL's document-format-supported and the device ID's command
// set hold to these (mends.h).
inline constexpr const char* printed_formats[] = {
    "application/octet-stream",  // typed by its first bytes: text or native
    "text/plain",
    "image/pwg-raster",  // page images, through the raster callbacks
    "image/urf",
    "image/jpeg",
    "image/png",
};
// True for a format in printed_formats or `family`'s native format (no
// family's when it is null).
bool family_prints(const printer_family* family, const char* format);
// True for a format that some family prints (family_prints).
bool format_printed(const char* format);

// The vendor defaults asked for a printer (Set-Printer-Attributes, `modify
// -o`, the web interface's form), each checked by check_option_value
// (job_options.h): false, the first refused in the printer's log, when a
// value is outside the supported ones (the stored default then stays).
bool vendor_defaults_valid(pappl_printer_t* printer, int num_vendor, cups_option_t* vendor);

}  // namespace qv::printer_app
