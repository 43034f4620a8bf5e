// SPDX-License-Identifier: Apache-2.0
#include "printer_app/devices/device_claims.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace qv::printer_app {

namespace {

// Keeps a table, behind one lock, of the open devices by pointer, each with its URI, its name and
// two flags. An open adds an entry and a claim marks it held. A close request erases the entry
// when nobody holds it, and otherwise only marks it close_pending. The release then erases the
// entry and closes the device itself, so a successful claim must be followed by a release.
struct open_device {
  std::string uri;
  std::string name;
  bool held = false;           // a job writes to it
  bool close_pending = false;  // closed by PAPPL while held
};

struct device_table {
  std::mutex lock;
  std::map<pappl_device_t*, open_device> open;
};

// Never destroyed: a job's thread may still use it while the process
// exits, after the statics' destructors have run.
device_table& table() {
  static device_table* t = new device_table;
  return *t;
}

}  // namespace

void note_device_opened(pappl_device_t* device, const char* uri, const char* name) {
  if (!device) return;
  device_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  // Replaces an entry left under the same pointer, so an address used again starts out unheld.
  t.open[device] = open_device{uri ? uri : "", name ? name : "", false, false};
}

bool note_device_closing(pappl_device_t* device, std::string* uri) {
  uri->clear();
  if (!device) return true;
  device_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.open.find(device);
  // A device with no entry can have no holder, so nothing delays its close.
  if (it == t.open.end()) return true;
  *uri = it->second.uri;
  if (it->second.held) {
    it->second.close_pending = true;
    return false;
  }
  t.open.erase(it);
  return true;
}

bool claim_device(pappl_device_t* device, const char* uri, const char* name, bool own_name) {
  if (!device || !uri) return false;
  device_table& t = table();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.open.find(device);
  if (it == t.open.end()) return false;
  open_device& d = it->second;
  if (d.held || d.close_pending || d.uri != uri) return false;
  if (own_name && d.name != (name ? name : "")) return false;
  d.held = true;
  return true;
}

void release_device(pappl_device_t* device) {
  bool close_now = false;
  {
    device_table& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.open.find(device);
    if (it == t.open.end()) return;
    it->second.held = false;
    close_now = it->second.close_pending;
    if (close_now) t.open.erase(it);
  }
  // Runs after the lock is let go: the wrapped close reports to note_device_closing, which takes
  // the same mutex and would deadlock. The entry is already erased, so that call answers true.
  if (close_now) papplDeviceClose(device);
}

namespace {

// Laid over PAPPL's own data by a cast, so the members' order and types must match its layout.
struct socket_data {
  int fd;
  char* host;
};

}  // namespace

void forget_leaked_data(pappl_device_t* device, const std::string& uri) {
  void* data = papplDeviceGetData(device);
  if (!data) return;
  if (uri.rfind("file:", 0) == 0 && *static_cast<int*>(data) < 0) {
    std::free(data);
    // Cleared so that the close that follows finds no pointer to freed memory.
    papplDeviceSetData(device, nullptr);
  } else if (uri.rfind("socket:", 0) == 0) {
    auto* sock = static_cast<socket_data*>(data);
    std::free(sock->host);
    sock->host = nullptr;
  }
}

}  // namespace qv::printer_app
