// SPDX-License-Identifier: Apache-2.0
#include "printer_app/options/command_line.h"

#include <cctype>
#include <cstring>

#include "printer_app/options/job_options.h"

namespace qv::printer_app {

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

std::optional<std::string> command_line_option(const std::vector<std::string>& args,
                                               const std::string& name) {
  std::optional<std::string> found;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] != "-o") continue;
    const std::string& list = args[++i];
    // NAME=VALUE pairs separated by white space; a value may be quoted.
    for (size_t at = 0; at < list.size();) {
      while (at < list.size() && std::isspace(static_cast<unsigned char>(list[at]))) ++at;
      std::string pair;
      char quote = 0;
      for (; at < list.size() && (quote || !std::isspace(static_cast<unsigned char>(list[at])));
           ++at) {
        if (quote && list[at] == quote)
          quote = 0;
        else if (!quote && (list[at] == '"' || list[at] == '\''))
          quote = list[at];
        else
          pair += list[at];
      }
      if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 &&
          pair[name.size()] == '=')
        found = pair.substr(name.size() + 1);
    }
  }
  return found;
}

std::string sub_command(const std::vector<std::string>& args) {
  static const char* const names[] = {"add",     "autoadd",  "cancel", "default", "delete",
                                      "devices", "drivers",  "jobs",   "modify",  "options",
                                      "pause",   "printers", "resume", "server",  "shutdown",
                                      "status",  "submit"};
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      ++i;  // a file name follows
      continue;
    }
    if (a.size() > 1 && a[0] == '-') {
      // As the main loop reads it, the letter after the dash decides, once
      // for each letter of the word: -d, -h, -j, -m, -n, -o, -t, -u and -v
      // take the next argument ("-dx" the next two).
      if (a[1] != '-' && std::strchr("dhjmnotuv", a[1])) i += a.size() - 1;
      continue;
    }
    for (const char* name : names)
      if (a == name) return a;
  }
  return "";
}

bool started_by_sub_command(const std::vector<std::string>& args) {
  return args.size() == 4 && args[1] == "server" && args[2] == "-o" &&
         args[3] == "private-server=true";
}

}  // namespace qv::printer_app
