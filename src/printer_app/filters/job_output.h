// SPDX-License-Identifier: Apache-2.0
// A job's output: the device it writes to, every byte accounted for.
//
// The job writes to the device PAPPL handed it when it can claim it
// (device_claims.h), else to a device it opens itself for the printer's
// URI. For the devices whose descriptor is known (file:, socket:, and
// parallel:, whose device data in PAPPL 1.3 starts with the descriptor),
// the bytes go to the descriptor directly, without blocking: a write the
// device does not take waits in steps of a fifth of a second, and a
// cancelled job stops within one. Other devices are written through PAPPL
// and checked against PAPPL's count of bytes written once flushed, since
// PAPPL 1.3's papplDeviceFlush tells nothing of a failure.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

namespace qv::printer_app {

struct job_output {
  pappl_job_t* job = nullptr;
  pappl_device_t* device = nullptr;  // the device written to
  bool own = false;                  // opened by the job, closed by it
  bool claimed = false;              // PAPPL's device, held by the job
  int fd = -1;                       // the descriptor written directly, or -1
  int fd_flags = -1;                 // its flags before, put back at the end
  size_t handed = 0;                 // bytes handed to PAPPL's device [bytes]
  size_t counted_before = 0;         // PAPPL's count of written bytes at the start
  bool canceled = false;             // the job was cancelled while writing
  char error[256] = "";              // why the output failed
};

// Opens the output of `job`, whose printer PAPPL handed `given`. False
// with `error` set when no device can be had or the device is refused
// (device_rules.h).
bool open_output(pappl_job_t* job, pappl_device_t* given, job_output* out);

// Writes all `n` bytes: n, or -1 with `error` set when the device failed
// or the job was cancelled (`canceled` then set).
long write_output(job_output* out, const void* buf, size_t n);

// Sends what is buffered and lets the device go. True only when every
// byte written reached the device; else `error` says how many did.
bool close_output(job_output* out);

}  // namespace qv::printer_app
