// SPDX-License-Identifier: Apache-2.0
// Which PAPPL devices are open and which job writes to each.
//
// PAPPL 1.3 keeps one device per printer and closes it at the end of a job
// after the printer has been marked free: a job started in between is
// handed the device that the previous job's end then closes (and frees).
// Every open and close of a PAPPL device is reported here (pappl_mends/
// wraps papplDeviceOpen and papplDeviceClose); a job claims the device it
// was handed before it writes, and a close asked for while a job holds the
// device waits until that job lets it go.
//
// PAPPL's device table is the process's own, so this record is too: one
// for the whole program, behind a lock.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace qv::printer_app {

// Called after a device was opened for `uri` under `name` (the job's name,
// or PAPPL's "printer" for status and maintenance).
void note_device_opened(pappl_device_t* device, const char* uri, const char* name);

// Called before a device is closed: true when it may be closed now; false
// when a job holds it, which then closes it when it lets it go. `uri` gets
// the URI it was opened for ("" when not known).
bool note_device_closing(pappl_device_t* device, std::string* uri);

// The job named `name` on the printer with `uri` takes `device` for its
// output: true when the device is open, opened for that URI, not held by
// another job and, when `own_name` is set (a file: device, whose file is
// named after the job), opened under the same name. False: the job must
// open a device of its own.
bool claim_device(pappl_device_t* device, const char* uri, const char* name, bool own_name);

// Lets a claimed device go; closes it when a close was asked for meanwhile.
void release_device(pappl_device_t* device);

// PAPPL 1.3's file and socket devices leak on close: a file device whose
// descriptor is -1 (a FIFO, a socket file) keeps its int, and a socket
// device its host name. Frees what the close would leak, as PAPPL 1.3
// lays the data out (the descriptor first, then for a socket the host
// name), for the device of `uri` about to be closed.
void forget_leaked_data(pappl_device_t* device, const std::string& uri);

}  // namespace qv::printer_app
