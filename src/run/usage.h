// SPDX-License-Identifier: Apache-2.0
// The two arguments that are not files: --help (-h) and --version (-V),
// each as the only argument. Any other argument, also one that begins with
// "-", names a file or a control file.
#pragma once

namespace qv {

enum class info_request { none, help, version };

// What argv[0..argc-1], the arguments after the program's name, ask for.
info_request info_request_of(int argc, char** argv);

// The text that answers a request other than none, LF line ends: the usage
// (every setting in short, the exit codes, the manual page) or the version
// line "quivan (QUIVAN) 8.2".
const char* info_text(info_request request);

}  // namespace qv
