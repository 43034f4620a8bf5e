// SPDX-License-Identifier: Apache-2.0
#include "printer_app/command_line.h"

#include "printer_app/job_options.h"

namespace qv::papp {

void mend_command_line(std::vector<std::string>* args) {
  std::vector<std::string>& a = *args;
  for (size_t i = 1; i + 1 < a.size(); ++i) {
    if (a[i] == "--") break;
    if (a[i] == "-n") {
      a[i] = "-o";
      a[i + 1] = "copies=" + a[i + 1];
      ++i;
    } else if (a[i] == "-o" || a[i] == "-d" || a[i] == "-m" || a[i] == "-t" || a[i] == "-u" ||
               a[i] == "-v" || a[i] == "-j" || a[i] == "-D") {
      ++i;  // the value of an option, whatever it reads
    }
  }
}

bool command_line_values_supported(const std::vector<std::string>& args, char* why,
                                   size_t why_size) {
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] != "-o") continue;
    const std::string& option = args[++i];
    const size_t eq = option.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = option.substr(0, eq);
    if (!check_option_value(name.c_str(), option.c_str() + eq + 1, why, why_size)) return false;
  }
  return true;
}

bool started_by_sub_command(const std::vector<std::string>& args) {
  return args.size() == 4 && args[1] == "server" && args[2] == "-o" &&
         args[3] == "private-server=true";
}

}  // namespace qv::papp
