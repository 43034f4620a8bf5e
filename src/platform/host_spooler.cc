// The resident background PRINT is the system print spooler (CUPS). The
// spooler is asked once, on first use, whether it has a default destination
// and which device that destination prints to; the answer is then shown as
// interrupt vectors and a resident program's command tail in memory.
#include <cups/cups.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "platform/host_internal.h"

namespace qv::host {

namespace {

constexpr int connect_ms = 1000;  // a refused connection fails at once
constexpr double answer_seconds = 1.0;
constexpr uint8_t idle_vector = 0x28;
constexpr uint8_t multiplex_vector = 0x2F;
constexpr uint32_t tail_offset = 0x80;

int give_up(http_t*, void*) { return 0; }
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

bool has_scheme(const char* uri, const char* scheme) {
  return strncasecmp(uri, scheme, std::strlen(scheme)) == 0;
}

// The device URI of `dest`; empty when the spooler does not tell it.
std::string device_uri_of(http_t* http, const cups_dest_t* dest) {
  char uri[HTTP_MAX_URI];
  if (const char* given =
          cupsGetOption("printer-uri-supported", dest->num_options, dest->options)) {
    std::snprintf(uri, sizeof uri, "%s", given);
  } else {
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", dest->name);
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "device-uri");
  ipp_t* response = cupsDoRequest(http, request, "/");
  std::string device;
  if (ipp_attribute_t* a = ippFindAttribute(response, "device-uri", IPP_TAG_URI)) {
    if (const char* text = ippGetString(a, 0, nullptr)) device = text;
  }
  ippDelete(response);
  return device;
}

// Asks the spooler named by CUPS_SERVER (or the client configuration) for
// the default destination (LPDEST, PRINTER, lpoptions, else the server's).
// No request can stall: the connection and every answer give up after about
// a second, and no password is ever asked for.
void probe(spooler_view* view) {
  view->probed = true;
  cupsSetPasswordCB2(no_password, nullptr);
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              connect_ms, nullptr);
  if (!http) return;
  httpSetTimeout(http, answer_seconds, give_up, nullptr);
  if (cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr)) {
    describe_device(device_uri_of(http, dest).c_str(), view);
    cupsFreeDests(1, dest);
  }
  httpClose(http);
}

spooler_view& probed_view(void* ctx) {
  spooler_view& view = as_context(ctx).spooler;
  if (!view.probed) probe(&view);
  return view;
}

}  // namespace

void describe_device(const char* device_uri, spooler_view* view) {
  const char* device = "PRN";
  if (has_scheme(device_uri, "parallel:")) device = "LPT1";
  if (has_scheme(device_uri, "serial:")) device = "COM1";
  char text[tail_area_size];
  const int n = std::snprintf(text, sizeof text, " /D:%s", device);
  std::memset(view->tail_area, 0, sizeof view->tail_area);
  view->tail_area[0] = static_cast<uint8_t>(n);
  std::memcpy(view->tail_area + 1, text, static_cast<size_t>(n));
  view->tail_area[1 + n] = '\r';
  view->ready = true;
}

// Without a destination every vector lies in its own segment, well above
// where a resident program would be.
uint16_t view_segment(const spooler_view& view, uint8_t vector) {
  if (view.ready && (vector == idle_vector || vector == multiplex_vector)) {
    return spooler_segment;
  }
  return static_cast<uint16_t>(0xF000 | vector);
}

void view_read(const spooler_view& view, uint16_t segment, uint16_t offset, uint8_t* dst,
               size_t count) {
  const uint64_t area = uint64_t{spooler_psp} * 16 + tail_offset;
  const uint64_t start = uint64_t{segment} * 16 + offset;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t at = start + i;
    dst[i] = view.ready && at >= area && at < area + tail_area_size ? view.tail_area[at - area] : 0;
  }
}

uint16_t vector_segment(void* ctx, uint8_t vector) {
  return view_segment(probed_view(ctx), vector);
}

void far_read(void* ctx, uint16_t segment, uint16_t offset, uint8_t* dst, size_t count) {
  view_read(probed_view(ctx), segment, offset, dst, count);
}

}  // namespace qv::host
