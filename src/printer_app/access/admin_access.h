// SPDX-License-Identifier: Apache-2.0
// Who may change the printers: add, modify and delete them, change their
// defaults, the server's settings, pause, resume or shut it down. Printing
// and reading the printers' and jobs' state stay open to everyone who
// reaches the server, by the local socket or TCP.
//
// - The local socket: PAPPL 1.3 lets every client of its local socket do
//   everything. Every change PAPPL authorizes (papplClientIsAuthorized,
//   wrapped in pappl_mends/) is checked here against the peer's
//   credentials (SO_PEERCRED): root, the server's own user, or a member of
//   the admin group (-o admin-group=); anyone else is refused with
//   `local_refusal`.
// - TCP, loopback included: with an auth-service, PAPPL's own
//   authentication (HTTP Basic, checked by PAM) for everything. Without
//   one, every change is refused with `change_refusal` as its message,
//   and so is the web interface's Add Printer page (it looks for devices,
//   an SNMP broadcast among them, each time it is shown); reading and
//   printing go on.
//
// Each request is judged by what it is, read from the request itself:
// PAPPL 1.3 keeps the IPP operation of a connection's last IPP request on
// the client, and a web form posted after it on the same connection was
// taken for that operation (a Get-Printer-Attributes let every form
// through). A POST whose Content-Type is application/ipp is the IPP
// operation of its own message; every other POST is a web form, which
// needs a client that may change printers (the local socket's peer as
// above; over TCP PAPPL's authenticated admin, so that without an
// auth-service every form is refused with `change_refusal`) and is refused
// before PAPPL's page reads any of it. A request of any other kind is
// refused.
//
// A job is changed (cancelled, held, released, sent a document, closed)
// by its owner, the user it was printed as: through the local socket, the
// peer whose user name that is, or one who may change printers; over TCP
// without an auth-service, a client that names itself so
// (requesting-user-name, as IPP clients name their user). Anyone else is
// refused with `job_refusal`. PAPPL 1.3 let every client change every
// job, and cancel them all (Cancel-My-Jobs). With an auth-service, PAPPL's
// own check of the authenticated user when the request carries a login;
// a TCP client that sends none prints, reads and changes its own jobs as
// without an auth-service (PAPPL 1.3 asked it to log in for a print job
// too), and a change of a printer asks it for an admin's login.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace qv::printer_app {

// The refusal of a change over TCP without an auth-service.
inline constexpr const char* change_refusal =
    "Changing printers over the network needs authentication: start the server with "
    "-o auth-service=SERVICE (a PAM service such as login), or use the sub-commands as root "
    "on this machine.";
// The refusal of a change through the local socket by another user.
inline constexpr const char* local_refusal =
    "Changing printers is for root and the server's admin group: run the sub-command as root, "
    "or start the server with -o admin-group=GROUP.";

// The refusal of a change of another user's job.
inline constexpr const char* job_refusal =
    "Only the job's owner may cancel, hold, release or add to it (or root and the server's "
    "admin group, through the local socket).";

// What a request is: a page read (GET, HEAD), an IPP request (a POST of
// application/ipp), a web form (any other POST), or none of these.
enum class request_kind { page, ipp, form, unknown };
request_kind kind_of_request(pappl_client_t* client);

// The operation of an IPP request, from the message of this request;
// IPP_OP_CUPS_NONE for a request of another kind.
ipp_op_t operation_of_request(pappl_client_t* client);

// For every request PAPPL hands a page of the web interface (a resource
// callback): true for a page read, and for a web form posted by a client
// that may change printers (the rules above); otherwise the client has
// been answered (403 with `change_refusal` or `local_refusal`, or the
// answer of PAPPL's authentication with `login_refusal`) and its
// connection ended, and false.
bool may_post_form(pappl_client_t* client);

// Answers a refused request and ends the connection, so that the answer
// PAPPL sends after a refusal never reaches the client: an IPP request
// with `status` and `text` (none when null), anything else with
// `page_status` and a page in the web interface's own style (PAPPL's
// header, stylesheet and footer) that says what was refused, `text` (why,
// and how to get the right), with a link back and, over TCP with an
// auth-service, one to log in.
void answer_and_hang_up(pappl_client_t* client, const char* text,
                        ipp_status_t status = IPP_STATUS_ERROR_FORBIDDEN,
                        http_status_t page_status = HTTP_STATUS_FORBIDDEN);

// The operations that change printers or the server.
bool is_change(ipp_op_t op);
// The operations that change one job.
bool is_job_change(ipp_op_t op);

// Cancel-My-Jobs: PAPPL 1.3 cancels every job of the printer. That stays
// for a client that may change printers (through the local socket, or
// with an auth-service PAPPL's authenticated admin); for anyone else the
// jobs cancelled are those the client owns (as above), the client is
// answered and its connection ended, and true is returned: PAPPL must then
// do nothing more. False for every other request.
bool cancel_own_jobs(pappl_client_t* client);

// For every request PAPPL checks a client's access for: false when it is
// a change the client may not make (the rules above); the client has then
// been answered and its connection ended.
bool may_make_request(pappl_client_t* client);

// For PAPPL's check of a client's right to print (a printer's print group,
// and the admin group for another user's job): true when the client is
// on TCP to a server with an auth-service, sends no login, and the
// request is no change of a printer (its job changes were judged by
// may_make_request), and `group` is none or the admin group; PAPPL's own
// check (which asks for a login) is then left out.
bool prints_without_login(pappl_client_t* client, const char* group);

// For a client of the local socket: true when its peer may change the
// printers; else the client has been answered with `local_refusal` and
// its connection ended. True for a client on TCP (decided elsewhere).
bool local_peer_may_change(pappl_client_t* client);

// For a client of the local socket: the user name of its peer (the
// credentials the socket gives, SO_PEERCRED), which owns the jobs it
// makes whatever requesting-user-name says. False on TCP, or when the
// credentials or the name cannot be found.
bool local_peer_name(pappl_client_t* client, std::string* name);

// The refusal of a change over TCP with an auth-service, for the answer
// `code` of PAPPL's authentication (401: no login, 403: a user outside the
// admin group, 426: a login from another machine unencrypted): what to do
// to get the right.
std::string login_refusal(pappl_client_t* client, http_status_t code);
// Answers the client with that refusal (a page in the web interface's
// style, with PAPPL's request for a login on 401) and ends the connection.
void refuse_login(pappl_client_t* client, http_status_t code);

// For a client of the local socket, or one over TCP to a server with an
// auth-service: true when it may change printers (the peer's credentials;
// PAPPL's login of an admin), else the client has been answered with the
// refusal (local_refusal, or refuse_login's page) and false.
bool authorize_admin(pappl_client_t* client);

// Whether the client may change printers, by the rules above, asked
// without answering it: the local socket's peer; over TCP a client that
// sends a login PAPPL takes for an admin's (with an auth-service), else
// none.
bool may_change_printers(pappl_client_t* client);

// Installs the TCP guard on a system not yet running.
void guard_changes(pappl_system_t* system, const char* auth_service);

}  // namespace qv::printer_app
