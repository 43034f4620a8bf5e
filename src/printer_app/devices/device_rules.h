// SPDX-License-Identifier: Apache-2.0
// Which devices a printer may print to, so that adding a printer never
// lets a job write over a file that the server's user can reach.
//
// - parallel:///PATH: a character device of the kernel's parallel-port
//   (lp) or USB printer (usblp) class, followed through symbolic links;
//   any other file, device or FIFO is "not a printer device".
// - file:///PATH: only inside the directory the server was started with
//   (-o file-device-dir=DIR), after every symbolic link is followed; a
//   server running as root without that option takes no file: device, and
//   one running as a user takes any.
// - every other scheme (socket, usb, ipp, ...) is PAPPL's, and taken.
//
// PAPPL's device table, whose open callbacks ask these rules, is the
// process's own; so is the directory, set once at start.
#pragma once

#include <cstddef>
#include <string>

namespace qv::printer_app {

// The rules' directory: `dir` made canonical (realpath), or "" for none.
// False when `dir` is given but no directory.
bool set_file_device_dir(const char* dir);
// The canonical file-device-dir, "" when none was given.
const std::string& file_device_dir();

// True when `uri` may be a printer's device; else `why` says what is
// wrong, naming the device and the reason ("not a printer device",
// "outside file-device-dir", "file-device-dir is not set").
bool device_allowed(const char* uri, char* why, size_t why_size);

// True when the open `fd` is a character device of the parallel-port or
// USB printer class: what a parallel: device opened is checked by, since
// its path may have been changed after device_allowed looked at it.
bool is_printer_port(int fd);

// True when `uri` is of `scheme` ("file" for "file:..."); false for none.
bool has_scheme(const char* uri, const char* scheme);
// The refusal of the device `uri` for `reason`, as the rules and the
// file: device's own open give it: "Device 'URI' refused: REASON.".
void device_refusal_text(char* why, size_t size, const char* uri, const char* reason);

// The path of a parallel: or file: URI ("parallel:///dev/lp0",
// "file:/tmp/x"), without any ?options; false for a URI without one.
bool device_uri_path(const char* uri, char* path, size_t size);

// `path` with every symbolic link followed; for a path that does not exist
// yet, its directory's so followed, then its name. False when neither can
// be resolved.
bool canonical_path(const char* path, std::string* out);
// True when the canonical `path` is `dir` or lies beneath it.
bool path_inside(const std::string& path, const std::string& dir);

// True when a DNS-SD daemon (avahi-daemon) answers on its socket; without
// one, PAPPL's DNS-SD browsing must not run.
bool dnssd_daemon_running();

// Where devices are looked for when they are listed (the devices
// sub-command, the Add Printer page): "all" (the default) also on the
// networks, by DNS-SD browsing and an SNMP broadcast on every interface;
// "local" only on this machine (USB, the parallel ports, files). Set once
// at start from -o device-discovery=; false for any other value.
bool set_device_discovery(const char* value);
// True when -o device-discovery=local was given.
bool local_discovery_only();

}  // namespace qv::printer_app
