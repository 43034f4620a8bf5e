// SPDX-License-Identifier: Apache-2.0
#include "job/job_services.h"

#include <cstdio>
#include <cstring>

#include "datetime/dtg.h"

namespace qv {

namespace {

job_context* job(void* ctx) { return static_cast<job_context*>(ctx); }

void keep_reason(job_context* c, const char* what) {
  if (c->reason[0] != '\0') return;
  const char* why = c->io->last_error ? c->io->last_error(c->io->ctx) : nullptr;
  std::snprintf(c->reason, sizeof c->reason, "%s: %s", what, why && *why ? why : "failed");
}

void note_fault(job_context* c, const char* service) {
  if (c->fault) return;
  c->fault = true;
  std::snprintf(c->fault_name, sizeof c->fault_name, "%s", service);
}

uint8_t printer_status(void*) { return 0x90; }  // not busy, selected
bool key_waiting(void*) { return false; }
void idle(void*) {}
void key_wait_mode(void*, bool) {}

// The spooler's probe never runs in a job (no spool mode); a call is a fault.
uint16_t vector_segment(void* ctx, uint8_t) {
  note_fault(job(ctx), "vector_segment");
  return 0;
}
void far_read(void* ctx, uint16_t, uint16_t, uint8_t* dst, size_t count) {
  note_fault(job(ctx), "far_read");
  std::memset(dst, 0, count);
}
int run_program(void* ctx, const char*, const char* const*, size_t) {
  note_fault(job(ctx), "run_program");
  return -1;
}
uint16_t return_code(void*) { return 0; }

// Every name is the document: its stamp is the job's creation time. Its
// size is not known to the job (it shows on the discarded console only).
bool find_first(void* ctx, const char*, const char*, dir_entry* entry) {
  const file_stamp stamp = pack_file_stamp(job(ctx)->request->created);
  entry->time_word = stamp.time_word;
  entry->date_word = stamp.date_word;
  entry->size = 0;
  return true;
}
void read_clock(void* ctx, clock_reading* now) { *now = job(ctx)->request->processing; }
const char* get_env(void*, const char*) { return nullptr; }

// Each open of any name is the document; the job layer brings it back to
// its start for each copy after the first (rewind_document).
int open_read(void*, const char*, const char*) { return job_document_handle; }
int create_new(void* ctx, const char*, char*, size_t) {
  note_fault(job(ctx), "create_new");
  return -1;
}
int open_printer(void*) { return job_output_handle; }
const char* printer_name(void*) { return "the job's output"; }

long read(void* ctx, int handle, void* buf, size_t n) {
  job_context* c = job(ctx);
  if (handle != job_document_handle) return -1;
  const long got = c->io->read(c->io->ctx, buf, n);
  if (got < 0) keep_reason(c, "reading the document failed");
  return got;
}

long write(void* ctx, int handle, const void* buf, size_t n) {
  job_context* c = job(ctx);
  if (handle == console_handle || handle == error_handle) return static_cast<long>(n);
  if (handle != job_output_handle) return -1;
  const long put = c->io->write(c->io->ctx, buf, n);
  if (put != static_cast<long>(n)) {
    keep_reason(c, "writing the printer stream failed");
    return -1;
  }
  return put;
}

int close(void*, int) { return 0; }

const char* last_error(void* ctx) {
  const job_context* c = job(ctx);
  const char* why = c->io->last_error ? c->io->last_error(c->io->ctx) : nullptr;
  return why && *why ? why : "failed";
}

// The document is never the job's output: they reach the job by different ways.
bool same_file(void*, int, int) { return false; }
// So no output is ever withdrawn; the job's bytes have gone out already.
bool withdraw_output(void*, int) { return false; }
// No document's name reaches the job's output, which takes its bytes as
// they come.
bool name_reaches(void*, const char*, const char*, int) { return false; }
bool write_in_place(void*, int) { return false; }

bool console_is_terminal(void*) { return false; }
uint64_t monotonic_ms(void*) { return 0; }

}  // namespace

services job_services(job_context* ctx) { return QV_SERVICES_OF(ctx); }

bool rewind_document(job_context* ctx) {
  if (ctx->io->rewind && ctx->io->rewind(ctx->io->ctx)) return true;
  keep_reason(ctx, "the document could not be read again for the next copy");
  return false;
}

}  // namespace qv
