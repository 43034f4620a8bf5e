// SPDX-License-Identifier: Apache-2.0
// Where root's server keeps its printers, jobs, socket and TLS
// certificate, and when a sub-command may start a server of its own.
#pragma once

#include <string>

namespace qv::printer_app {

// The system service's state folder (the unit's StateDirectory=). A root
// server keeps everything there, whether the service or root by hand
// started it, so that both see the same printers.
inline constexpr const char* service_state_dir = "/var/lib/quivan-printer-app";

// The folder that holds the state of a server run in this environment:
// SNAP_COMMON when set (PAPPL keeps a server's state file and root's
// socket there), else for root the service's state folder, else "" (a
// user's server keeps its state where PAPPL's main loop puts it).
std::string state_dir_of(const char* snap_common, bool root);

// Where the server of `uid` listens: the service's socket for root when
// SNAP_COMMON is not set (`snap_common` null), else "" (PAPPL's own
// choice, which is SNAP_COMMON's for root and the temporary folder's for a
// user).
std::string root_socket_of(const char* snap_common, unsigned uid);

// Whether a sub-command that finds no server may start one of its own
// (PAPPL's main loop does, and that server runs until it is shut down).
// Not for root, whose server's state is the service's; not when
// SNAP_COMMON names the state of the server to use; not where the system
// service is installed (`service_installed`): the user is told that the
// server is not running instead.
bool may_start_private_server(const char* snap_common, bool root, bool service_installed);

// Whether the system's unit of the service is installed (in the unit
// folder this build installs it in, or in /etc/systemd/system).
bool system_service_installed();

// The folder the server's TLS certificate for `common_name` is kept in
// (its state folder's ssl/, made for the server's user alone), with a
// certificate made there for ten years when it has none; "" for a server
// with no state folder of its own (libcups's choice stands). *usable is
// false, and the reason on the standard error, when the folder cannot be
// made: the server then has no TLS.
std::string credentials_folder(const char* common_name, bool* usable);

}  // namespace qv::printer_app

namespace qv::printer_app {

// The local socket of this user's server, as the sub-commands look for it
// (PAPPL's main loop and its mends, mends.h).
std::string own_server_socket();

// True when a server answers on the local socket `path`: a second server
// must not start there (it would take the socket from the first, and
// share its state file).
bool server_answers_at(const std::string& path);

}  // namespace qv::printer_app
