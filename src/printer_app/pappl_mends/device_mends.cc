// SPDX-License-Identifier: Apache-2.0
// The mends of PAPPL 1.3's devices (mends.h lists the faults).
#include <pappl/pappl.h>

#include <string>

#include "printer_app/devices/device_claims.h"
#include "printer_app/devices/device_reach.h"
#include "printer_app/devices/device_rules.h"
#include "printer_app/devices/file_device.h"
#include "printer_app/pappl_mends/hand_offs.h"
#include "printer_app/pappl_mends/next_definition.h"

using qv::printer_app::next_definition;
using qv::printer_app::this_threads_hand_offs;

extern "C" {

// Stands in front of PAPPL's device functions to record opens and closes, check a device URI,
// change how file devices open and narrow discovery. papplDeviceIsSupported leaves its refusal in
// the thread's hand-offs, and papplClientRespondIPPUnsupported, on the same thread, sends and
// clears it. What is noted at an open is consulted at the close, which may then be withheld from
// the library.
pappl_device_t* papplDeviceOpen(const char* device_uri, const char* name,
                                pappl_deverror_cb_t err_cb, void* err_data) {
  using fn = pappl_device_t* (*)(const char*, const char*, pappl_deverror_cb_t, void*);
  static const fn real = next_definition<fn>("papplDeviceOpen");
  pappl_device_t* device = real(device_uri, name, err_cb, err_data);
  qv::printer_app::note_device_opened(device, device_uri, name);
  qv::printer_app::note_device_reach(device_uri, device != nullptr);
  return device;
}

void papplDeviceClose(pappl_device_t* device) {
  using fn = void (*)(pappl_device_t*);
  static const fn real = next_definition<fn>("papplDeviceClose");
  std::string uri;
  // On false the library's close is not called at all; on true, uri is ready for the next step.
  if (!qv::printer_app::note_device_closing(device, &uri)) return;
  // Has to come before the library's close, after which the device may no longer be touched.
  qv::printer_app::forget_leaked_data(device, uri);
  real(device);
}

bool papplDeviceIsSupported(const char* uri) {
  using fn = bool (*)(const char*);
  static const fn real = next_definition<fn>("papplDeviceIsSupported");
  qv::printer_app::hand_offs& h = this_threads_hand_offs();
  if (!qv::printer_app::device_allowed(uri, h.device_refusal, sizeof h.device_refusal))
    return false;
  // An accepted URI wipes any earlier refusal, which could otherwise turn up in a later answer.
  h.device_refusal[0] = '\0';
  // A URI that made_by_first_job accepts is supported without asking the library.
  return qv::printer_app::made_by_first_job(uri) || real(uri);
}

void papplClientRespondIPPUnsupported(pappl_client_t* client, ipp_attribute_t* attr) {
  using fn = void (*)(pappl_client_t*, ipp_attribute_t*);
  static const fn real = next_definition<fn>("papplClientRespondIPPUnsupported");
  real(client, attr);
  char* refusal = this_threads_hand_offs().device_refusal;
  const char* name = ippGetName(attr);
  // The search also matches a longer name that contains device-uri, and a nameless attribute is
  // skipped. The library has answered by now, so this second call replaces its general message
  // with the reason.
  if (refusal[0] && name && std::string(name).find("device-uri") != std::string::npos) {
    papplClientRespondIPP(client, IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, "%s", refusal);
    refusal[0] = '\0';
  }
}

void papplDeviceAddScheme(const char* scheme, pappl_devtype_t dtype, pappl_devlist_cb_t list_cb,
                          pappl_devopen_cb_t open_cb, pappl_devclose_cb_t close_cb,
                          pappl_devread_cb_t read_cb, pappl_devwrite_cb_t write_cb,
                          pappl_devstatus_cb_t status_cb, pappl_devid_cb_t id_cb) {
  using fn = void (*)(const char*, pappl_devtype_t, pappl_devlist_cb_t, pappl_devopen_cb_t,
                      pappl_devclose_cb_t, pappl_devread_cb_t, pappl_devwrite_cb_t,
                      pappl_devstatus_cb_t, pappl_devid_cb_t);
  static const fn real = next_definition<fn>("papplDeviceAddScheme");
  // The null test protects the std::string. Only the opener changes, so what open_file_device
  // returns must suit the caller's other callbacks.
  if (scheme && std::string(scheme) == "file") open_cb = qv::printer_app::open_file_device;
  real(scheme, dtype, list_cb, open_cb, close_cb, read_cb, write_cb, status_cb, id_cb);
}

bool papplDeviceList(pappl_devtype_t types, pappl_device_cb_t cb, void* data,
                     pappl_deverror_cb_t err_cb, void* err_data) {
  using fn = bool (*)(pappl_devtype_t, pappl_device_cb_t, void*, pappl_deverror_cb_t, void*);
  static const fn real = next_definition<fn>("papplDeviceList");
  // Clears one bit and keeps the others: USB with DNS-SD becomes USB alone. The daemon is looked
  // for only when DNS-SD was asked for.
  if ((types & PAPPL_DEVTYPE_DNS_SD) && !qv::printer_app::dnssd_daemon_running())
    types = static_cast<pappl_devtype_t>(types & ~PAPPL_DEVTYPE_DNS_SD);
  // Narrows what the step above left. A request for DNS-SD alone ends up as 0, and the library is
  // still called with it.
  if (qv::printer_app::local_discovery_only())
    types = static_cast<pappl_devtype_t>(types & PAPPL_DEVTYPE_LOCAL);
  return real(types, cb, data, err_cb, err_data);
}

}  // extern "C"
