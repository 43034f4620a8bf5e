// SPDX-License-Identifier: Apache-2.0
#include "platform/scripted.h"

#include <cstring>

namespace qv {

namespace {

scripted_platform& self(void* ctx) { return *static_cast<scripted_platform*>(ctx); }

void missing(scripted_platform& p, const std::string& what) { p.unexpected.push_back(what); }

uint8_t printer_status(void* ctx) {
  auto& p = self(ctx);
  p.calls.push_back("printer_status");
  if (p.statuses.empty()) {
    missing(p, "printer_status");
    return 0x90;
  }
  uint8_t s = p.statuses.front();
  p.statuses.pop_front();
  return s;
}

bool key_waiting(void* ctx) {
  auto& p = self(ctx);
  p.calls.push_back("key_waiting");
  if (p.keys.empty()) {
    missing(p, "key_waiting");
    return true;
  }
  bool k = p.keys.front();
  p.keys.pop_front();
  return k;
}

void idle(void*) {}

void key_wait_mode(void* ctx, bool on) {
  auto& p = self(ctx);
  p.calls.push_back(on ? "key_wait_on" : "key_wait_off");
  p.key_wait_depth += on ? 1 : -1;
}

uint16_t vector_segment(void* ctx, uint8_t vector) {
  auto& p = self(ctx);
  p.calls.push_back("vector_segment");
  auto it = p.vectors.find(vector);
  if (it == p.vectors.end()) {
    missing(p, "vector_segment " + std::to_string(vector));
    return static_cast<uint16_t>(vector);
  }
  return it->second;
}

void far_read(void* ctx, uint16_t segment, uint16_t offset, uint8_t* dst, size_t count) {
  auto& p = self(ctx);
  p.calls.push_back("far_read");
  std::memset(dst, 0, count);
  auto it = p.memory.find({segment, offset});
  if (it == p.memory.end()) {
    missing(p, "far_read " + std::to_string(segment) + ":" + std::to_string(offset));
    return;
  }
  std::memcpy(dst, it->second.data(), std::min(count, it->second.size()));
}

int run_program(void* ctx, const char* program, const char* const* args, size_t nargs) {
  auto& p = self(ctx);
  p.calls.push_back("run_program");
  std::vector<std::string> run{program};
  for (size_t i = 0; i < nargs; ++i) run.push_back(args[i]);
  p.runs.push_back(run);
  if (p.programs.empty()) {
    missing(p, "run_program");
    return -1;
  }
  scripted_program r = p.programs.front();
  p.programs.pop_front();
  p.last_return_code = r.return_code;
  return r.started;
}

uint16_t return_code(void* ctx) {
  auto& p = self(ctx);
  p.calls.push_back("return_code");
  return p.last_return_code;
}

bool find_first(void* ctx, const char* name, const char* typed, dir_entry* entry) {
  auto& p = self(ctx);
  p.calls.push_back("find_first");
  p.lookups.emplace_back(name, typed ? typed : "");
  auto it = p.files.find(name);
  if (it == p.files.end() || !it->second.normal) return false;
  *entry = it->second.entry;
  if (entry->size == 0) entry->size = static_cast<int64_t>(it->second.bytes.size());
  return true;
}

void read_clock(void* ctx, clock_reading* now) {
  auto& p = self(ctx);
  p.calls.push_back("read_clock");
  if (!p.clock) {
    missing(p, "read_clock");
    *now = {1980, 1, 1, 0, 0, 0};
    return;
  }
  *now = *p.clock;
}

const char* get_env(void* ctx, const char* name) {
  auto& p = self(ctx);
  auto it = p.env.find(name);
  return it == p.env.end() ? nullptr : it->second.c_str();
}

int open_read(void* ctx, const char* name, const char* typed) {
  auto& p = self(ctx);
  p.calls.push_back(std::string("open_read ") + name);
  p.lookups.emplace_back(name, typed ? typed : "");
  if (!p.files.count(name)) return -1;
  int h = p.next_handle++;
  p.handles[h] = {name, 0, true};
  return h;
}

// A taken name answers name_taken; the bytes written are kept under the
// name, and the path reported is the scripted host path of the name.
int create_new(void* ctx, const char* name, char* path, size_t path_size) {
  auto& p = self(ctx);
  p.calls.push_back(std::string("create_new ") + name);
  if (p.taken.count(name)) return name_taken;
  if (!p.spool_creates) return -1;
  const auto mapped = p.host_paths.find(name);
  const std::string host_path = mapped == p.host_paths.end() ? name : mapped->second;
  if (host_path.size() >= path_size) return -1;
  std::memcpy(path, host_path.c_str(), host_path.size() + 1);
  int h = p.next_handle++;
  p.handles[h] = {name, 0, false};
  p.created[name].clear();
  return h;
}

int open_printer(void* ctx) {
  auto& p = self(ctx);
  p.calls.push_back("open_printer");
  if (!p.printer_opens) return -1;
  int h = p.next_handle++;
  p.handles[h] = {"PRN", 0, false};
  return h;
}

bool withdraw_output(void* ctx, int handle) {
  auto& p = self(ctx);
  p.calls.push_back("withdraw_output");
  auto it = p.handles.find(handle);
  if (it == p.handles.end() || it->second.name != "PRN") return false;
  if (!p.printer_withdraws) {
    missing(p, "withdraw_output");
    return false;
  }
  p.printer_withdrawn = *p.printer_withdraws;
  return *p.printer_withdraws;
}

// A name reaches the printer when it is "PRN" or a file of that identity.
bool name_reaches(void* ctx, const char* name, const char* typed, int handle) {
  auto& p = self(ctx);
  p.calls.push_back(std::string("name_reaches ") + name);
  p.lookups.emplace_back(name, typed ? typed : "");
  auto it = p.handles.find(handle);
  if (it == p.handles.end() || it->second.name != "PRN") return false;
  if (std::string(name) == "PRN") return true;
  auto file = p.files.find(name);
  return file != p.files.end() && file->second.identity == "PRN";
}

bool write_in_place(void* ctx, int handle) {
  auto& p = self(ctx);
  p.calls.push_back("write_in_place");
  auto it = p.handles.find(handle);
  if (it == p.handles.end() || it->second.name != "PRN" || !p.printer_writes_in_place) return false;
  p.printer_in_place_at = static_cast<long>(p.printer.size());
  return true;
}

const char* printer_name(void*) { return "PRN"; }

long read(void* ctx, int handle, void* buf, size_t n) {
  auto& p = self(ctx);
  auto it = p.handles.find(handle);
  if (it == p.handles.end() || !it->second.reading) {
    missing(p, "read on a handle not open to read");
    return -1;
  }
  const scripted_file& f = p.files[it->second.name];
  size_t k = std::min(n, f.bytes.size() - it->second.pos);
  if (f.fail_reads || (f.fail_after >= 0 && it->second.pos >= static_cast<size_t>(f.fail_after))) {
    p.last_error_text = "Input/output error";
    return -1;
  }
  if (f.fail_after >= 0) k = std::min(k, static_cast<size_t>(f.fail_after) - it->second.pos);
  std::memcpy(buf, f.bytes.data() + it->second.pos, k);
  it->second.pos += k;
  return static_cast<long>(k);
}

long write(void* ctx, int handle, const void* buf, size_t n) {
  auto& p = self(ctx);
  const char* bytes = static_cast<const char*>(buf);
  if (handle == console_handle) {
    if (p.console_fails) {
      p.last_error_text = "Broken pipe";
      return -1;
    }
    p.calls.push_back("console " + std::string(bytes, n));
    p.console.append(bytes, n);
    return static_cast<long>(n);
  }
  if (handle == error_handle) {
    p.errors.append(bytes, n);
    return static_cast<long>(n);
  }
  auto it = p.handles.find(handle);
  if (it == p.handles.end() || it->second.reading) {
    missing(p, "write on a handle not open to write");
    return -1;
  }
  std::string& sink = it->second.name == "PRN" ? p.printer : p.created[it->second.name];
  if (p.fail_writes_after >= 0) {
    size_t room = static_cast<size_t>(p.fail_writes_after);
    size_t k = std::min(room, n);
    sink.append(bytes, k);
    p.fail_writes_after -= static_cast<long>(k);
    if (k < n) {
      p.last_error_text = "No space left on device";
      return -1;
    }
    return static_cast<long>(n);
  }
  sink.append(bytes, n);
  return static_cast<long>(n);
}

int close(void* ctx, int handle) {
  auto& p = self(ctx);
  p.calls.push_back("close " + (p.handles.count(handle) ? p.handles[handle].name : "?"));
  if (!p.handles.erase(handle)) missing(p, "close of a handle not open");
  return 0;
}

const char* last_error(void* ctx) { return self(ctx).last_error_text.c_str(); }

bool console_is_terminal(void* ctx) { return self(ctx).terminal; }

uint64_t monotonic_ms(void*) { return 0; }

// Two handles reach one file when the names they were opened by do, each
// name taken as the file it reaches.
bool same_file(void* ctx, int handle_a, int handle_b) {
  auto& p = self(ctx);
  p.calls.push_back("same_file");
  const auto reached = [&p](int handle) -> std::string {
    auto it = p.handles.find(handle);
    if (it == p.handles.end()) return "";
    auto file = p.files.find(it->second.name);
    if (file != p.files.end() && !file->second.identity.empty()) return file->second.identity;
    return it->second.name;
  };
  const std::string a = reached(handle_a);
  return !a.empty() && a == reached(handle_b);
}

}  // namespace

scripted_platform::scripted_platform() { record_ = QV_SERVICES_OF(this); }

}  // namespace qv
