// SPDX-License-Identifier: Apache-2.0
// The host services: the platform seam realised on Linux.
//
// host_services() returns the one record, to hand to the run. The
// host reads its own settings from the process environment (QV_PRN names
// the printer device, SOURCE_DATE_EPOCH fixes the clock). Every name it is
// given is looked up as a DOS name: "\" separates components as "/" does,
// and each component matches case-insensitively, an exact match first.
#pragma once

#include "platform/services.h"

namespace qv {

const services* host_services();

// Prepares the process before the run: signal handling that restores the
// terminal and ends the program as the signal would have.
void host_start();

}  // namespace qv
