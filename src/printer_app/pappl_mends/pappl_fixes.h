// SPDX-License-Identifier: Apache-2.0
// Mends of PAPPL 1.3's own faults, made by wrapping PAPPL and libcups
// functions that PAPPL calls through its dynamic symbol table: the program
// defines a function of the same name, which calls the library's own
// (found with dlsym(RTLD_NEXT)). Linked into quivan-printer-app alone.
//
// - papplDeviceOpen, papplDeviceClose: every device is reported to the
//   device claims (device_claims.h), so that a job's end never frees the
//   device the next job writes to.
// - papplClientIsAuthorized: a change asked for through the local socket
//   is checked against the peer's credentials (admin_access.h); PAPPL 1.3
//   lets every local client change everything. A Cancel-My-Jobs by anyone
//   but an admin cancels the client's own jobs (PAPPL 1.3 cancelled all).
// - _papplClientIsAuthorizedForGroup (exported by PAPPL 1.3 though
//   private): a job is changed (cancelled, held, released, added to) only
//   by its owner (admin_access.h), and a change asked for through the local
//   socket by another path than papplClientIsAuthorized (Cancel-Current-
//   Job) is checked as the others are; PAPPL 1.3 let every client change
//   every job. With an auth-service, a TCP client that sends no login
//   prints, reads and changes its own jobs as without one (PAPPL 1.3
//   asked it to log in for a print job too).
// - papplPrinterSetDriverDefaults: the vendor defaults (Set-Printer-
//   Attributes, `modify -o`, the web interface's form) are checked by
//   check_option_value (job_options.h); a value outside the supported ones
//   is refused and the stored default stays.
// - ippAddStrings, ippAddString: document-format-supported and
//   document-format-preferred, which PAPPL fills with page-image formats of
//   its own, hold only what the drivers print (format_printed, drivers.h),
//   and the device ID's command set (made from them) follows.
// - _papplPrinterCopyAttributesNoLock (exported by PAPPL 1.3 though
//   private), ippAddStrings: a printer's attributes as an answer gives
//   them. The web interface's languages go to the answer, not to the
//   printer's own attributes (PAPPL 1.3 added another copy of them there
//   at each request); printer-up-time is at least 1; uri-security-supported
//   has a value for each printer-uri-supported value; mopria-certified and
//   printer-supply-info-uri (a page that does not exist) are left out
//   (unoffered_attributes.h).
// - papplDeviceOpen, _papplPrinterCopyAttributesNoLock: a printer whose
//   device did not open for its job is connecting to it (device_reach.h);
//   PAPPL 1.3 told clients it was paused ("Stopped.").
// - ippAddStrings: a job held until it is released has the reason
//   job-hold-until-specified (PAPPL 1.3 lists no reason past
//   warnings-detected, and gave such a job no job-state-reasons).
// - ippAddRange: jpeg-k-octets-supported, which PAPPL 1.3 makes "0-0" (from
//   job-k-octets-supported before the printer has it), has no upper limit
//   of its own.
// - papplDeviceIsSupported, papplClientRespondIPPUnsupported: a device
//   that device_allowed refuses (device_rules.h) is refused when a printer
//   is added, with the reason as the answer's message instead of PAPPL's
//   "Unsupported ... value" alone.
// - papplDeviceAddScheme: the file: device is opened by the application
//   (file_device.h) beneath file-device-dir, never through a link put in
//   its place after the check; papplDeviceIsSupported takes a file that
//   does not exist yet inside that directory (its first job makes it).
// - papplPrinterCreate, ippAddInteger: a printer made in this run has its
//   own printer-id attribute, not 0, so that `delete -d NAME` finds it and
//   the name is free again at once.
// - papplLogPrinter, pthread_create: one job thread at a time for each
//   printer, one thread for each job (PAPPL 1.3 can start two for one job,
//   or two jobs at once, when clients queue jobs at the same moment).
// - papplLogJob, papplJobCancel, papplPrinterCancelAllJobs, cupsArrayAdd:
//   a job is
//   cancelled before its thread starts it or once it is processing, never
//   in between (job_start_gate.h); a job cancelled before its thread ran
//   is not processed, and the next pending job starts in its place. PAPPL
//   1.3 made such a job processing all the same: it read aborted ("the job
//   has no file") and was listed twice among the ended jobs; a cancel that
//   comes as a job ends no longer lists it a second time.
// - papplClientRespond: a cache check's "304 Not Modified" goes out with
//   no body (PAPPL 1.3 writes an error text after it, which a browser
//   reads as the start of the connection's next answer).
// - _papplJobValidateDocumentAttributes (exported by PAPPL 1.3 though
//   private): a Print-Job, Validate-Job or Send-Document in a format the
//   printer does not advertise is refused with
//   client-error-document-format-not-supported; an untyped document that
//   PAPPL types as a format the printer does not print keeps no type.
// - papplDeviceList: without a DNS-SD daemon, PAPPL's DNS-SD browsing
//   asserts and ends the program; the listing then leaves DNS-SD out.
//   PAPPL 1.3 has no way to list only the machine's own devices (every
//   listing broadcasts an SNMP query on each network): with
//   -o device-discovery=local the listing leaves the networks out.
// - pthread_create, papplSystemDelete: client threads are counted, and the
//   system is deleted only once they have ended (PAPPL 1.3 deletes it under
//   clients that are still ending and log through it).
// - ippCopyAttribute: a copy shares nothing with its source (libcups 2.4
//   shares collections by a count that is not atomic, and a quick copy's
//   strings), so that PAPPL's copies of a printer's attributes, made and
//   freed on many client threads at once, never free what another uses.
// - _papplJobCopyDocumentData (exported by PAPPL 1.3 though private),
//   papplJobOpenFile, httpRead2: a job's document is copied into the spool
//   only while its file system keeps room (spool_space.h); PAPPL 1.3 wrote
//   whatever a client sent until the disk was full.
// - _papplJobCopyDocumentData, _papplSystemNeedClean (exported by PAPPL
//   1.3 though private): no request takes the system's lock while it
//   holds a printer's (lock_order.h). Every document, page images
//   included, is spooled and queued by the application, and one not taken
//   ends its job under the printer's and the job's locks alone; PAPPL
//   1.3's refusal of a page image for a busy printer locked the server.
// - _papplJobCreate (exported by PAPPL 1.3 though private),
//   papplClientRespondIPP: a job refused because its printer holds as many
//   as it takes (max_waiting_jobs, system.h) is answered with
//   `jobs_refusal`, not PAPPL's "Currently printing another job.". A job
//   made on the local socket is owned by the socket's peer (SO_PEERCRED,
//   admin_access.h): PAPPL 1.3 took the requesting-user-name a client
//   claims, so that nobody could make a job owned by root.
// - ippFindAttribute, ippFindNextAttribute, ippWriteFile: one search of a
//   message at a time in the process, and a message written to a file
//   from a copy (message_search.h), so that searches from many threads of
//   one printer's or job's attributes find what is there and a saved job
//   holds its attributes once each.
// - papplSystemSaveState, papplSystemLoadState, cupsFileOpen,
//   cupsFilePutConf, cupsFileWrite, papplJobOpenFile (whole_state.cc,
//   state_file.h): the state, and each job's attributes that the save
//   writes, go to a new file, flushed and renamed over the old (PAPPL 1.3
//   rewrote them in place, and a save cut off left them empty or short);
//   while it is saved no stored value ends a line (a job's name with a
//   line's end was read back as directives) and no backslash is put before
//   a '#'; a state file that does not read back whole is kept aside at
//   start and the one saved before it is read.
// - papplSystemAddResourceCallback (web_form_gate.cc): every page of the
//   web interface is registered behind one gate (may_post_form,
//   admin_access.h), which judges each request from the request itself;
//   PAPPL 1.3 judged a web form by the operation of the connection's last
//   IPP request, and so took any form after a Get-Printer-Attributes.
// - _papplClientProcessIPP, papplClientGetForm (client_text_entry.cc): a
//   name or text with a control byte in an IPP request or a web form is
//   refused at its entry, by name (client_text.h); PAPPL 1.3 wrote such
//   text into its state file as it was, where it became directives at the
//   next start.
// - _papplMainloopShowOptions (sub_command_listings.cc): the `options`
//   sub-command shows the copies option as -n, which the command line
//   takes (PAPPL 1.3 showed -c), and lists the drivers' own options with
//   their ranges and the printer's defaults (PAPPL 1.3 listed none).
// - _papplMainloopShowStatus (sub_command_listings.cc): `status` of a
//   server without printers says it has been idle since it started
//   (PAPPL 1.3: "idle since Thu, 01 Jan 1970"), of a server that is not
//   running exits 1 (PAPPL 1.3: 0), of a printer that does not exist says
//   so and exits 1 (PAPPL 1.3: idle since 1970), puts ", " between the
//   date and the reasons (PAPPL 1.3 ran them together) and closes its
//   connection (PAPPL 1.3 left it open).
// - _papplMainloopConnect, _papplMainloopGetServerPath (server_socket.cc):
//   a sub-command that finds no server starts none where that server would
//   stand beside the service (server_place.h) and says the server is not
//   running (PAPPL 1.3 started one that ran on, as root on the service's
//   socket path); root's server is looked for in the service's state
//   folder.
// - cupsSetServerCredentials (server_credentials.cc): the TLS certificate
//   is made at start and kept in the server's state folder (PAPPL 1.3 left
//   it to libcups, which keeps root's in CUPS's /etc/cups/ssl).
// - _papplJobValidateDocumentAttributes, ippGetOperation: Print-Job,
//   Validate-Job and Create-Job answer a value the printer cannot honour
//   alike (attribute_fidelity.h): substituted without ipp-attribute-
//   fidelity, refused with it. PAPPL 1.3 refused every such value in a
//   Validate-Job and substituted it in the others, whatever the fidelity (a
//   true one made any request valid, a refused format included), took
//   finishings, output-bin and number-up unchecked, and refused page-ranges
//   and more than 999 copies whatever the fidelity.
// - ippAddCollections: media-size-supported holds each size once (PAPPL
//   1.3 gave one for each media name, Letter's twice with the 8.5 x 11 in
//   continuous form's); media_sizes.cc.
// - papplClientHTMLPrintf, papplClientHTMLPuts (web_buttons.cc): a page is
//   written for who reads it: a visitor who may not change printers is
//   offered no button for a change (Add Printer, Delete, Change, Cancel All
//   Jobs, every form's submit button), an admin no Log In button; PAPPL 1.3
//   offered every change to everyone, and each then ended on a refusal.
// - papplClientHTMLAuthorize (web_login.cc): a page that needs an admin's
//   login is refused, with an auth-service, with the web interface's page
//   of why and how to get the right (admin_access.h); PAPPL 1.3 answered a
//   bare status text.
// - getgrouplist (group_list.cc): a login's groups are found (0 is the
//   answer on success, as PAPPL 1.3 expects); PAPPL 1.3 read the GNU C
//   library's count of them as a failure and so let in only a user whose
//   primary group is the admin group.
//
// Mended in the application's own calls, with no wrapper:
// - papplJobFilterImage takes print-scaling `auto` as `auto-fit`: a
//   picture smaller than the printable area printed at its size; it is
//   fitted (or filled, on a sheet without margins) before PAPPL lays it
//   out (image_scaling.h).
//
// wrapped_functions.h names them all. They are written for PAPPL 1.3: the
// build takes PAPPL 1.3 alone.
#pragma once

#include <cstddef>

namespace qv::printer_app {

// True when every wrapper (wrapped_functions.h) is the one in force (the
// program's own symbol came before the libraries') and the library's own
// function is there; the program refuses to start otherwise, and `why`
// names the first that is not.
bool pappl_fixes_active(char* why, size_t why_size);

}  // namespace qv::printer_app
