// SPDX-License-Identifier: Apache-2.0
// Scripted services for in-process tests: canned answers in sequence, a
// call log, and the bytes written to the console, the printer and files.
//
// Every answer must be scripted. A call that finds no script records itself
// in `unexpected` and gets a harmless answer; tests check that `unexpected`
// is empty. Names of files match exactly (the program upper-cases them).
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services.h"

namespace qv {

struct scripted_file {
  std::string bytes;
  bool normal = true;       // found by the directory search
  dir_entry entry{};        // its stamp; size is taken from bytes when 0
  bool fail_reads = false;  // every read fails
  long fail_after = -1;     // reads fail once this many bytes have been read
  std::string identity;     // the file this name reaches when it is another's,
                            // e.g. "PRN" or the spool file's name; empty: its own
};

struct scripted_program {
  int started = 0;           // what run_program answers
  uint16_t return_code = 0;  // what return_code answers afterwards
};

struct scripted_platform {
  // Scripts.
  std::deque<uint8_t> statuses;  // one per printer_status call
  std::deque<bool> keys;         // one per key_waiting call
  std::map<uint8_t, uint16_t> vectors;
  std::map<std::pair<uint16_t, uint16_t>, std::string> memory;  // by segment, offset
  std::deque<scripted_program> programs;
  std::optional<clock_reading> clock;
  std::map<std::string, std::string> env;
  std::map<std::string, scripted_file> files;
  bool printer_opens = true;
  // What withdraw_output answers for the printer: true for a file whose
  // bytes wait for close, false for a device that has taken them.
  std::optional<bool> printer_withdraws;
  // What write_in_place answers for the printer: true for a file, false
  // (the default) for a device.
  bool printer_writes_in_place = false;
  bool spool_creates = true;
  std::set<std::string> taken;                    // names create_new finds in use
  std::map<std::string, std::string> host_paths;  // the path create_new reports for a
                                                  // name; the name itself when absent
  bool terminal = false;
  long fail_writes_after = -1;  // destination bytes accepted before writes fail
  bool console_fails = false;   // every console write fails, as on a closed pipe

  // What happened.
  std::string console;
  std::string errors;  // written to the error handle
  std::string printer;
  bool printer_withdrawn = false;              // withdraw_output said true for the printer
  long printer_in_place_at = -1;               // the printer's bytes when write_in_place
                                               // said true for it; -1: it never did
  std::map<std::string, std::string> created;  // files written, by name
  std::vector<std::string> calls;              // service names, in order; each
                                               // console write as "console BYTES"
  std::vector<std::vector<std::string>> runs;  // program, then its arguments
  std::vector<std::string> unexpected;
  // Every name given to open_read, find_first and name_reaches with the typed spelling
  // that came with it ("" for none).
  std::vector<std::pair<std::string, std::string>> lookups;
  int key_wait_depth = 0;  // key_wait_mode on minus off

  scripted_platform();
  // The record to install; its context is this object.
  const services* record() {
    record_.ctx = this;
    return &record_;
  }

  // Internal state of open handles.
  struct open_handle {
    std::string name;  // file name, "PRN" or the console
    size_t pos = 0;    // next byte to read
    bool reading = false;
  };
  std::map<int, open_handle> handles;
  int next_handle = 10;
  uint16_t last_return_code = 0;
  std::string last_error_text = "No space left on device";

 private:
  services record_;
};

}  // namespace qv
