// SPDX-License-Identifier: Apache-2.0
// The kernel's parallel port as a PAPPL device: "parallel:///dev/lp0".
//
// Jobs are written to the port's character device; its status is read with
// the lp driver's status request, turned into the BIOS status byte and the
// formatter's readiness code, and reported as printer state reasons.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>

namespace qv::printer_app {

inline constexpr const char* parallel_scheme = "parallel";

// The printer state reasons for a BIOS status byte: none for a ready
// printer (and for the short not-busy-acknowledge state, which passes by
// itself), offline for a printer off-line, switched off or missing,
// media-empty for a byte with the paper-out bit that is no known state,
// and other for any other byte.
pappl_preason_t parallel_reasons(uint8_t bios_status);
// The reasons parallel_reasons can give, which a new reading replaces.
pappl_preason_t parallel_managed_reasons();

// What parallel_status_of answers for a port that a job holds.
inline constexpr pappl_preason_t parallel_busy = PAPPL_PREASON_OTHER | PAPPL_PREASON_OFFLINE |
                                                 PAPPL_PREASON_MEDIA_EMPTY |
                                                 PAPPL_PREASON_TONER_LOW;
// The state reasons of the port of "parallel:///dev/lp0", read by opening
// it for a moment: offline when it cannot be opened, parallel_busy when it
// is in use.
pappl_preason_t parallel_status_of(const char* uri);

// Registers the scheme with PAPPL; call once before the main loop.
void add_parallel_scheme();

}  // namespace qv::printer_app
