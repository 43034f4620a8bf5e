// SPDX-License-Identifier: Apache-2.0
// Who may change the printers: add, modify and delete them, change their
// defaults, the server's settings, pause, resume or shut it down. Printing
// and reading the printers' and jobs' state stay open to everyone who
// reaches the server.
//
// - The local socket: PAPPL 1.3 lets every client of its local socket do
//   everything, and makes the socket writable by every user. At start the
//   socket is made the server user's own (mode 0600), or also the admin
//   group's (0660) when one is set, so that the kernel checks each peer's
//   credentials: only root (or the server's user) and the admin group
//   connect.
// - TCP, loopback included: with an auth-service, PAPPL's own
//   authentication (HTTP Basic, checked by PAM) for everything. Without
//   one, every change is refused with `change_refusal` as its message;
//   reading and printing go on.
#pragma once

#include <pappl/pappl.h>
#include <sys/types.h>

namespace qv::papp {

// The refusal of a change over TCP without an auth-service.
inline constexpr const char* change_refusal =
    "Changing printers over the network needs authentication: start the server with "
    "-o auth-service=SERVICE (a PAM service such as login), or use the sub-commands as root "
    "on this machine.";

// The operations that change printers or the server.
bool is_change(ipp_op_t op);

// Installs both guards on a system not yet running; `admin_group` may be
// nullptr. `admin_gid` keeps the group's id for the system's whole life.
void guard_changes(pappl_system_t* system, const char* auth_service, const char* admin_group,
                   gid_t* admin_gid);

}  // namespace qv::papp
