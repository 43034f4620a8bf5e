// SPDX-License-Identifier: Apache-2.0
// The file: device, opened by the application in place of PAPPL 1.3's own,
// which checks nothing and opens the path by name, following every link.
//
// Inside -o file-device-dir=DIR, the path found when the device was checked
// (every link followed, device_rules.h) is opened again component by
// component beneath a descriptor of DIR, none of them a symbolic link, so
// that a link put in its place after the check (by anyone who may write
// inside DIR) leads nowhere: the device is refused. A file with more than
// one link is refused too (it may be a file elsewhere). A device that does
// not exist yet is made, mode 0600, and never one that exists. Without a
// directory (a server that does not run as root) the path is opened
// wherever its links lead, as PAPPL opens it.
//
// A directory takes one new file per job, mode 0600: JOBNAME.EXT (EXT
// "prn" or the URI's ?ext=), or when that name is taken (an earlier job's
// file, anything someone put there) the first free of JOBNAME-2.EXT to
// JOBNAME-999.EXT; a file already there is never written. As with PAPPL: a
// regular file is appended to; a character device is written; anything
// else (a FIFO, a socket) opens to no descriptor, which a job reports as a
// device it cannot write.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace qv::printer_app {

// A file device's data. PAPPL 1.3's file device keeps an int, the
// descriptor, and its write and close callbacks read that int: the
// descriptor comes first. Made with malloc (PAPPL frees it).
struct file_device {
  int fd;             // the open file, or -1
  char refusal[256];  // why the device was refused, "" when it was not
};

// The outcome of opening a file device's path.
struct opened_file {
  int fd = -1;
  bool refused = false;  // a rule refused it: `why` says which
  bool failed = false;   // the system failed to open it: `why` says why
  char why[256] = "";
};

// Opens the file of `uri` for the job `job_name` beneath `dir` (canonical,
// "" for none).
opened_file open_device_file(const std::string& dir, const char* uri, const char* job_name);

// Opens `rest`, the path beneath `dir` that the check found ("/a/b", ""
// for `dir` itself), walking down from a descriptor of `dir`: a component
// that is now a symbolic link refuses the device.
opened_file open_beneath(const std::string& dir, const std::string& rest, const char* uri,
                         const char* job_name);

// PAPPL's open callback for file: (papplDeviceAddScheme): the device is
// refused with its reason kept in its data (the job then ends with it);
// false only when the system could not open it (PAPPL then tries again).
bool open_file_device(pappl_device_t* device, const char* uri, const char* job_name);

// True for a file: URI whose file does not exist yet inside
// file-device-dir: PAPPL takes a file: device only when the file exists
// and may be written; this one is made by its first job.
bool made_by_first_job(const char* uri);

}  // namespace qv::printer_app
