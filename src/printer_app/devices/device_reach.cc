// SPDX-License-Identifier: Apache-2.0
#include "printer_app/devices/device_reach.h"

#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qv::printer_app {

namespace {

// The devices whose last open failed, with the time it failed.
struct unreached_devices {
  std::mutex lock;
  std::map<std::string, time_t> failed;
};

unreached_devices& unreached() {
  static unreached_devices u;
  return u;
}

bool recently_unreached(const char* uri) {
  unreached_devices& u = unreached();
  std::lock_guard<std::mutex> hold(u.lock);
  const auto it = u.failed.find(uri);
  return it != u.failed.end() && time(nullptr) - it->second < device_retry_window;
}

}  // namespace

void note_device_reach(const char* uri, bool opened) {
  if (!uri) return;
  unreached_devices& u = unreached();
  std::lock_guard<std::mutex> hold(u.lock);
  if (opened) {
    u.failed.erase(uri);
  } else {
    u.failed[uri] = time(nullptr);
  }
}

void show_device_reach(pappl_printer_t* printer, ipp_t* response) {
  // An answer holds what the client asked for: PAPPL's stopped state is
  // its printer-state, or else the paused among the reasons, or else the
  // message, that it gives a stopped printer.
  ipp_attribute_t* state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* reasons = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
  ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
  const char* text = ippGetString(message, 0, nullptr);
  const bool stopped = state     ? ippGetInteger(state, 0) == IPP_PSTATE_STOPPED
                       : reasons ? ippContainsString(reasons, "paused")
                                 : text && std::strcmp(text, "Stopped.") == 0;
  if (!printer || !stopped) return;
  const char* uri = papplPrinterGetDeviceURI(printer);
  if (!uri || !recently_unreached(uri)) return;
  if (state) ippSetInteger(response, &state, 0, IPP_PSTATE_PROCESSING);
  if (message) {
    // PAPPL's value is a constant of its own, which ippSetString would
    // point at the text given: a new attribute holds a copy.
    ippDeleteAttribute(response, message);
    ippAddStringf(response, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr,
                  "The printer does not answer at %s; trying again every 5 seconds.", uri);
  }
  if (reasons) {
    std::vector<std::string> kept;
    for (int i = 0; i < ippGetCount(reasons); ++i) {
      const std::string r = ippGetString(reasons, i, nullptr);
      if (r != "none" && r != "paused" && r != "connecting-to-device" && r != "offline-report")
        kept.push_back(r);
    }
    kept.push_back("connecting-to-device");
    kept.push_back("offline-report");
    std::vector<const char*> values;
    for (const std::string& r : kept) values.push_back(r.c_str());
    ippDeleteAttribute(response, reasons);
    ippAddStrings(response, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons",
                  static_cast<int>(values.size()), nullptr, values.data());
  }
}

}  // namespace qv::printer_app
