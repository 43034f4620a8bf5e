// SPDX-License-Identifier: Apache-2.0
// The PAPPL, libcups and libc functions that the program defines in place
// of the libraries' own (pappl_fixes.h says why each), all of them written
// for PAPPL 1.3: the private ones (a leading '_') and those relying on
// PAPPL 1.3's data layout differ in later versions. The program starts
// only when every one is in force. A new wrapper adds its name here.
#pragma once

#include <cstddef>

namespace qv::printer_app {

inline constexpr const char* wrapped_functions[] = {
    "papplDeviceOpen",
    "papplDeviceClose",
    "papplClientIsAuthorized",
    "_papplClientIsAuthorizedForGroup",
    "papplPrinterSetDriverDefaults",
    "ippAddStrings",
    "ippAddString",
    "_papplPrinterCopyAttributesNoLock",
    "ippCopyAttribute",
    "ippFindAttribute",
    "ippFindNextAttribute",
    "ippWriteFile",
    "_papplJobCopyDocumentData",
    "papplJobOpenFile",
    "httpRead2",
    "_papplJobCreate",
    "papplClientRespondIPP",
    "papplClientRespond",
    "_papplJobValidateDocumentAttributes",
    "papplDeviceIsSupported",
    "papplDeviceAddScheme",
    "papplClientRespondIPPUnsupported",
    "papplPrinterCreate",
    "ippAddRange",
    "ippAddInteger",
    "pthread_create",
    "papplLogPrinter",
    "papplSystemDelete",
    "papplDeviceList",
    "papplSystemSaveState",
    "papplSystemLoadState",
    "cupsFileOpen",
    "cupsFilePutConf",
    "cupsFileWrite",
    "_papplSystemNeedClean",
    "papplSystemAddResourceCallback",
    "_papplClientProcessIPP",
    "papplClientGetForm",
    "_papplMainloopShowOptions",
    "_papplMainloopShowStatus",
    "_papplMainloopConnect",
    "_papplMainloopGetServerPath",
    "cupsSetServerCredentials",
    "ippGetOperation",
    "ippAddCollections",
    "papplLogJob",
    "papplJobCancel",
    "papplPrinterCancelAllJobs",
    "cupsArrayAdd",
    "papplClientHTMLPrintf",
    "papplClientHTMLPuts",
    "papplClientHTMLAuthorize",
    "getgrouplist",
};
inline constexpr size_t wrapped_function_count =
    sizeof wrapped_functions / sizeof wrapped_functions[0];

// True when each of `names` is in force: the name, as the libraries look
// it up, is this program's own definition (the program exports it), and
// the library's own definition, which the wrapper calls, is there after
// it. Otherwise false, and `why` names the first that is not and says how.
bool wrappers_in_force(const char* const* names, size_t count, char* why, size_t why_size);

}  // namespace qv::printer_app
