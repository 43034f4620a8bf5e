// SPDX-License-Identifier: Apache-2.0
// The mends of PAPPL 1.3's own faults, one entry for each fault: the
// functions the program defines in place of the libraries' own (PAPPL,
// libcups and libc functions that PAPPL calls through its dynamic symbol
// table; each calls the library's own, found by next_definition.h, and a
// function of the application's that holds the rule), the test that shows
// the fault, and the PAPPL version that fixes it, if any. A fault mended in
// the application's own calls has no function here. doc/pappl-mends.md
// tells each at length, row for row in this order (a test holds the two
// together).
//
// They are written for PAPPL 1.3: five of the functions are private to it
// (a leading '_') and some mends read its data's layout, which later
// versions change. The build takes PAPPL 1.3 alone, and the program starts
// only when every function here is in force.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::printer_app {

struct pappl_mend {
  const char* fault;           // what PAPPL 1.3 does wrong, in short
  const char* functions[6];    // the functions wrapped, up to the first null
  const char* test;            // the test that shows the fault
  const char* fixed_in;        // the PAPPL version that fixes it, "" for none yet
};

inline constexpr pappl_mend pappl_mends[] = {
    {"Two clients that queue jobs at the same moment can each start a thread for the same job, or for two jobs of one printer, and a job started while the last one ends is handed the device that ending then frees.",
     {"papplLogPrinter", "pthread_create", "papplDeviceOpen", "papplDeviceClose"},
     "PrinterApp.OnePrinterAskedByManyClientsAtOnceStaysUp", ""},
    {"papplDeviceFlush tells nothing of a failed write, and PAPPL's writes block and cannot be cancelled.",
     {},
     "PrinterApp.ADeviceThatFailsAbortsTheJobWithTheReason", ""},
    {"libcups 2.4 copies a collection (the media lists, the loaded media) by sharing it with the source and counting its users in a plain integer, and a quick copy's strings point into the source.",
     {"ippCopyAttribute"},
     "PrinterApp.OnePrinterAskedByManyClientsAtOnceStaysUp", ""},
    {"A job's document was written to the spool for as long as the client sent it.",
     {"_papplJobCopyDocumentData", "papplJobOpenFile", "httpRead2"},
     "PrinterApp.ADocumentTooLargeForTheSpoolIsRefused", ""},
    {"A printer took any number of jobs, and PAPPL saves every job that has not ended at each change.",
     {"_papplJobCreate", "papplClientRespondIPP"},
     "PrinterApp.APrinterHoldsAtMostFiveHundredJobs", ""},
    {"The shutdown sub-command was answered at once, but an idle server ended up to 30 seconds later (PAPPL's main loop looks for it only when its wait for new clients ends).",
     {},
     "PrinterApp.ShutdownEndsAnIdleServerAtOnce", ""},
    {"Every client changed every job.",
     {"papplClientIsAuthorized", "_papplClientIsAuthorizedForGroup", "_papplJobCreate"},
     "PrinterApp.OnlyAJobsOwnerChangesIt", ""},
    {"libcups keeps where a message was last searched in the message itself.",
     {"ippFindAttribute", "ippFindNextAttribute", "ippWriteFile"},
     "MessageSearch.ManyThreadsSearchingOneMessageFindWhatIsThere", ""},
    {"Every request for a printer's attributes added the web interface's languages (printer-strings-languages-supported) to the printer's own attributes, not to the answer.",
     {"_papplPrinterCopyAttributesNoLock", "ippAddStrings"},
     "PrinterApp.PrinterAttributesAreWholeAndConsistentInEveryAnswer", "1.4.6"},
    {"printer-up-time was 0 in a printer's first second, below its range.",
     {"_papplPrinterCopyAttributesNoLock"},
     "PrinterApp.PrinterAttributesAreWholeAndConsistentInEveryAnswer", ""},
    {"A job held until it is released (job-hold-until) was given no job-state-reasons at all (PAPPL lists no reason after warnings-detected).",
     {"ippAddStrings"},
     "PrinterApp.AHeldJobSaysItIsHeld", ""},
    {"jpeg-k-octets-supported was 0-0, no JPEG of any size (PAPPL makes it from job-k-octets-supported before the printer has that).",
     {"ippAddRange"},
     "PrinterApp.PrinterAttributesAreWholeAndConsistentInEveryAnswer", ""},
    {"Vendor defaults are stored unchecked.",
     {"papplPrinterSetDriverDefaults"},
     "PrinterApp.DefaultsOutsideTheSupportedValuesAreRefused", ""},
    {"Every page-image format is advertised whatever the drivers print.",
     {"ippAddStrings", "ippAddString"},
     "RasterJobs.PrintersAdvertiseTheFormatsResolutionsAndMediaTheyPrint", ""},
    {"A document's format is checked against a list PAPPL never fills.",
     {"_papplJobValidateDocumentAttributes"},
     "PrinterApp.AFormatThePrinterDoesNotAdvertiseIsRefusedWhenSent", ""},
    {"A browser's cache check (\"If-Modified-Since\") was answered \"304 Not Modified\" with the body \"304 - Not Modified\", which a 304 may not have.",
     {"papplClientRespond"},
     "PrinterApp.ACacheCheckLeavesTheConnectionSound", ""},
    {"DNS-SD device discovery without a DNS-SD daemon ends the program (the web interface's Add Printer, the devices sub-command).",
     {"papplDeviceList"},
     "PrinterApp.EveryWebPageAnswersWithoutADnssdDaemon", ""},
    {"Every listing of devices sends an SNMP query to the broadcast address of every network, and nothing limits it to the machine's own devices.",
     {"papplDeviceList"},
     "PrinterApp.EveryWebPageAnswersWithoutADnssdDaemon", ""},
    {"A printer made in the running server had printer-id 0, so that delete -d NAME failed and the name stayed taken until a restart.",
     {"papplPrinterCreate", "ippAddInteger"},
     "PrinterApp.DeleteFreesTheNameAtOnce", "1.4.3"},
    {"submit -n 2 printed one copy.",
     {},
     "PrinterApp.SubmitPrintsTheCopiesAskedFor", "1.4.4"},
    {"A server that a sub-command starts for itself kept the sub-command's output open (`quivan-printer-app printers | cat` never ended).",
     {},
     "PrinterAppAlone.TheServerASubCommandStartsLeavesItsOutput", ""},
    {"PAPPL's file:// device opens its path by name, following every link, after the application has checked it, and a directory device's JOBNAME.prn without any check.",
     {"papplDeviceAddScheme", "papplDeviceIsSupported", "papplClientRespondIPPUnsupported"},
     "PrinterApp.ALinkInTheDeviceDirectoryLeadsTheServerNowhere", ""},
    {"Closing a file device without a descriptor and a socket device leaked memory.",
     {"papplDeviceClose"},
     "PrinterApp.AFifoWithoutReaderAbortsTheJob", ""},
    {"When the server stops, PAPPL deletes the system while client threads may still be ending, and they then log through the freed system.",
     {"pthread_create", "papplSystemDelete"},
     "PrinterApp.OnePrinterAskedByManyClientsAtOnceStaysUp", ""},
    {"PAPPL rewrites its state file in place, and with it each waiting job's attributes file in the spool.",
     {"papplSystemSaveState", "papplSystemLoadState", "cupsFileOpen", "papplJobOpenFile"},
     "PrinterApp.KillsAtRandomMomentsLoseNoSavedPrinter", ""},
    {"PAPPL writes stored values into its state file as they are (it escapes only \" and \\ in quoted ones).",
     {"cupsFilePutConf", "cupsFileWrite"},
     "PrinterApp.AJobNameThatWouldEndItsLineAddsNoDirective", ""},
    {"PAPPL keeps the IPP operation of a connection's last IPP request and never resets it, and judged its web forms by it.",
     {"papplSystemAddResourceCallback"},
     "WebFormGate.NoFormIsTakenOverTcpAfterAnIppRequest", ""},
    {"PAPPL writes a client's text into its state file as it is, escaping only \" and \\.",
     {"_papplClientProcessIPP", "papplClientGetForm"},
     "PrinterApp.EveryNameAndTextWithAControlByteIsRefusedByName", ""},
    {"Two or more clients sending PWG raster to one printer locked the whole server within seconds (no answer on TCP or the local socket, SIGTERM ignored).",
     {"_papplJobCopyDocumentData", "_papplSystemNeedClean"},
     "PrinterApp.EightClientsSendingRasterPagesToOnePrinterLockNothing", ""},
    {"A server that a sub-command starts for itself ran on until it was shut down, as root on the service's socket path, and was left running without it when the service started.",
     {"_papplMainloopConnect", "_papplMainloopGetServerPath"},
     "SubCommandsWithoutServer.SayTheServerIsNotRunningAndStartNone", ""},
    {"options named the copies option -c, which the command line does not take, and listed none of the drivers' options.",
     {"_papplMainloopShowOptions", "_papplMainloopShowStatus"},
     "SubCommands.StatusOfAServerWithoutPrintersAndOfItsPrinters", ""},
    {"libcups kept root's TLS certificate in CUPS's own /etc/cups/ssl, which belongs to CUPS.",
     {"cupsSetServerCredentials"},
     "SubCommands.TheTlsCertificateIsKeptInTheStateFolder", ""},
    {"Validate-Job refused every value the printer cannot honour (two-sided, Legal, colour, another resolution, a banner page) that Print-Job substituted, so that CUPS, which sends Validate-Job before each job of a driverless queue, cancelled lp -o sides=two-sided-long-edge (\"Printer cannot print with supplied options\").",
     {"_papplJobValidateDocumentAttributes", "ippGetOperation"},
     "AttributeFidelity.AValueThePrinterCannotHonourIsSubstitutedUnlessFidelityIsAsked", ""},
    {"A network printer that did not answer showed paused and \"Stopped.\" while its job tried to reach it every 5 seconds, as if someone had stopped it.",
     {"papplDeviceOpen", "_papplPrinterCopyAttributesNoLock"},
     "PrinterApp.ANetworkPrinterThatDoesNotAnswerIsConnectingAndPrintsOnceItAnswers", ""},
    {"A job cancelled while pending, just as its thread started, was processed all the same.",
     {"papplLogJob", "papplJobCancel", "papplPrinterCancelAllJobs", "cupsArrayAdd"},
     "PrinterApp.JobsCancelledAsTheirThreadsStartStayCancelledAndAreListedOnce", ""},
    {"Every printer claimed mopria-certified (these printers are not certified) and advertised a printer-supply-info-uri whose page does not exist (404).",
     {"ippAddCollections"},
     "PrinterApp.EveryPageThePrinterPointsAtExistsAndNothingUnofferedIsClaimed", ""},
    {"A JPEG or PNG sent with print-scaling=auto (the default) that records its resolution and is smaller than the printable area printed at its size (PAPPL takes auto as auto-fit).",
     {},
     "PrintScaling.AutoFitsEveryPictureInsideWhatThePrinterReaches", ""},
    {"Every visitor of the web interface was offered every change (Add Printer, Delete, Change, Cancel All Jobs, Set as Default, Save Changes, every form's button), and each then ended on a refusal.",
     {"papplClientHTMLPrintf", "papplClientHTMLPuts"},
     "ChangeButtons.OnlyTheChangesGo", ""},
    {"A page that needs a login, refused, was answered with a bare status text (401 - Unauthorized), which a browser shows unstyled once its login dialog is closed.",
     {"papplClientHTMLAuthorize"},
     "PrinterApp.ChangesOverTcpAreRefusedWithHowToAllowThem", ""},
    {"A login's groups were read as none.",
     {"getgrouplist"},
     "printer_app.web_interface", "1.4.7"},
    {"With an auth-service every TCP client was asked to log in to print, read its jobs or cancel its own.",
     {"_papplClientIsAuthorizedForGroup"},
     "PrinterApp.WithAnAuthServicePrintingNeedsNoLogin", ""},
};

// Every function wrapped, each once, in the table's order.
std::vector<std::string> wrapped_functions();

// True when every wrapped function is the one in force (the program's own
// symbol came before the libraries') and the library's own function is
// there; the program refuses to start otherwise, and `why` names the
// first that is not.
bool pappl_mends_in_force(char* why, size_t why_size);

}  // namespace qv::printer_app
