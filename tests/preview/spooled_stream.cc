// SPDX-License-Identifier: Apache-2.0
#include "spooled_stream.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qv::preview::testing {

// Runs the formatter binary once inside the scratch directory, with an environment made up only of
// the entries listed here, and hands back the bytes of the .SPL file it leaves there.
std::string spooled_stream(const scratch_dir& dir, const std::vector<std::string>& files,
                           const std::vector<std::string>& settings) {
  std::vector<std::string> argv = {QV_FORMATTER_BINARY};
  argv.insert(argv.end(), files.begin(), files.end());
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC", "SOURCE_DATE_EPOCH=1766420465"};
  env.insert(env.end(), settings.begin(), settings.end());
  for (const char* e : {"QV_SPOOL=./", "QV_DPRINT=/bin/true", "CUPS_SERVER=/nonexistent/cups.sock"})
    env.push_back(e);
  const process_result r = run_process(argv, env, dir.path);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // Iteration order is unspecified, so an .SPL file left by an earlier run could be returned
  // instead.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    if (entry.path().extension() == ".SPL") return read_file(entry.path());
  ADD_FAILURE() << "the formatter wrote no spool file: " << r.out;
  return {};
}

}  // namespace qv::preview::testing
