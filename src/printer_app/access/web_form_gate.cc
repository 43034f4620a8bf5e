// SPDX-License-Identifier: Apache-2.0
#include "printer_app/access/web_form_gate.h"

#include <map>
#include <mutex>
#include <utility>

#include "printer_app/access/admin_access.h"
#include "printer_app/web/web_buttons.h"

namespace {

// A page behind the gate: its own callback and data.
struct gated_page {
  pappl_resource_cb_t page;
  void* data;
};

// Every page registered in the process, one record for each callback and
// data (a printer added again under a freed printer's address finds its
// record), kept until the process ends: PAPPL keeps no word of when a
// resource is removed.
struct gated_pages {
  std::mutex lock;
  std::map<std::pair<pappl_resource_cb_t, void*>, gated_page> pages;
};

// Never destroyed: a client's thread may still be shown a page while the
// process exits, after the statics' destructors have run.
gated_pages& registered() {
  static gated_pages* g = new gated_pages;
  return *g;
}

gated_page* gate_for(pappl_resource_cb_t page, void* data) {
  gated_pages& g = registered();
  std::lock_guard<std::mutex> hold(g.lock);
  auto [at, added] = g.pages.try_emplace({page, data}, gated_page{page, data});
  (void)added;
  return &at->second;  // a map's values stay where they are
}

// A form let through is a change the client may make; a page read is
// written for who reads it (web_buttons.h).
bool gate(pappl_client_t* client, void* data) {
  const auto* page = static_cast<const gated_page*>(data);
  if (!qv::printer_app::may_post_form(client)) return false;
  const bool may_change =
      qv::printer_app::kind_of_request(client) == qv::printer_app::request_kind::form ||
      qv::printer_app::may_change_printers(client);
  qv::printer_app::start_page_for(client, may_change);
  const bool answered = page->page(client, page->data);
  qv::printer_app::end_page_for(client);
  return answered;
}

}  // namespace

namespace qv::printer_app {

void put_behind_gate(pappl_resource_cb_t* cb, void** data) {
  if (!*cb) return;
  *data = gate_for(*cb, *data);
  *cb = gate;
}

}  // namespace qv::printer_app
