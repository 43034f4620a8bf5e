// SPDX-License-Identifier: Apache-2.0
// The three drivers, one per printer family: quivan_epson, quivan_ibm and
// quivan_hp. Each declares the family's native format, its media and the
// job options as vendor attributes; text jobs go through the text filter
// (text_filter.h), page images through the raster callbacks
// (raster_driver.h), jobs in the native format pass to the device unchanged.
#pragma once

#include <pappl/pappl.h>

#include "printer/family.h"

namespace qv::papp {

// The drivers' table for the main loop.
extern pappl_pr_driver_t drivers[family_count];

// The native format of each family. PCL has its registered type; neither
// ESC/P nor the Proprinter command set has one, so both have a type of the
// application's own vendor tree.
const char* native_format(const printer_family& family);

// The family a driver name ("quivan_epson") stands for, or nullptr.
const printer_family* family_of_driver(const char* driver_name);

// The main loop's driver callback.
bool driver_callback(pappl_system_t* system, const char* driver_name, const char* device_uri,
                     const char* device_id, pappl_pr_driver_data_t* data, ipp_t** attrs,
                     void* cb_data);

// The driver for a device's IEEE 1284 ID (its command set), or nullptr.
const char* autoadd_callback(const char* device_info, const char* device_uri, const char* device_id,
                             void* data);

// Copies a job's document to the device unchanged, `copies` times.
bool print_raw(pappl_job_t* job, pappl_device_t* device, void* data);

}  // namespace qv::papp
