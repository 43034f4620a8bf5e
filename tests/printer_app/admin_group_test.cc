// SPDX-License-Identifier: Apache-2.0
// An admin group the machine does not have stops the server at start:
// PAPPL 1.3 took such a group for none, and with an auth-service every
// user who logs in would then have been an admin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/run_binary.h"

namespace {

TEST(AdminGroup, AGroupTheMachineLacksStopsTheServer) {
  qvtest::temp_dir dir;
  for (const char* auth : {"", "auth-service=login"}) {
    SCOPED_TRACE(auth);
    qvtest::run_options o;
    o.program = QV_PRINTER_APP;
    o.args = {"server",
              "-o",
              "admin-group=qv-no-such-group",
              "-o",
              "listen-hostname=127.0.0.1",
              "-o",
              "server-port=0",
              "-o",
              "log-file=" + dir.file("log"),
              "-o",
              "device-discovery=local"};
    if (*auth) o.args.insert(o.args.end(), {"-o", auth});
    o.env = {"SNAP_COMMON=" + dir.path, "TMPDIR=" + dir.path, "HOME=" + dir.path,
             "PATH=/usr/bin:/bin"};
    o.hang_guard_ms = 30000;
    const auto r = qvtest::run_program(o);
    EXPECT_FALSE(r.hung);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("The admin group 'qv-no-such-group' does not exist."), std::string::npos)
        << r.err;
    struct stat socket_made {};
    EXPECT_NE(stat(dir.file("quivan-printer-app.sock").c_str(), &socket_made), 0);
  }
}

}  // namespace
