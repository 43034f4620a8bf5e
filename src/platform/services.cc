// SPDX-License-Identifier: Apache-2.0
#include "platform/services.h"

namespace qv {

namespace {
const services* g_installed = nullptr;
}

void install_services(const services* s) { g_installed = s; }

const services& installed_services() { return *g_installed; }

const services* installed_services_or_null() { return g_installed; }

}  // namespace qv
