// SPDX-License-Identifier: Apache-2.0
// The sub-commands as a user meets them: what --help and `options` say the
// command line takes, `status` of a server that is up, empty or down, and
// no server started behind the user's back.
#include <cups/cups.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "app_fixture.h"
#include "support/run_binary.h"

namespace {

using qvtest::app_server;
using qvtest::run_options;
using qvtest::run_program;
using qvtest::run_result;
using qvtest::temp_dir;

// A sub-command in `dir` as the test servers' own run (their state and
// socket there), whether or not a server is up.
run_result app_in(const std::string& dir, const std::vector<std::string>& args) {
  run_options o;
  o.program = "/usr/bin/timeout";
  o.args = {"30", QV_PRINTER_APP};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.env = {"SNAP_COMMON=" + dir, "TMPDIR=" + dir, "XDG_CONFIG_HOME=" + dir, "HOME=" + dir, "TZ=UTC",
           "PATH=/usr/bin:/bin", "LANG=C",
           // Leaks of PAPPL 1.3 itself, each named with its reason in the file.
           "LSAN_OPTIONS=print_suppressions=0:suppressions=" QV_SOURCE_DIR
           "/tests/printer_app/lsan.supp"};
  o.cwd = dir;
  return run_program(o);
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

using SubCommands = qvtest::PrinterApp;

TEST_F(SubCommands, OptionsListTheDriversOwnOptionsAndTheCopiesOptionTaken) {
  add("lx300", "quivan_epson");
  ASSERT_EQ(server_->app({"modify", "-d", "lx300", "-o", "quivan-body-lines=60"}).exit_code, 0);
  const run_result r = server_->app({"options", "-d", "lx300"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The printer's own default, not the built-in one, beside each range.
  for (const char* line :
       {"  -n COPIES\n", "  -o quivan-body-lines=8 to 32767 (default 60)\n",
        "  -o quivan-left-margin=0 to 999 (default 0)\n",
        "  -o quivan-input-text=utf-8 (default)\n", "  -o quivan-input-text=bytes\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  EXPECT_EQ(r.out.find("-c COPIES"), std::string::npos) << r.out;
  // They are job options: listed before the printer's own.
  EXPECT_LT(r.out.find("quivan-input-text=bytes"), r.out.find("Printer options:")) << r.out;
}

// submit checks the drivers' options as the printer would, before it sends
// anything: the value is refused and no job is made (a job that another
// client sends with it is accepted and aborted, app_end_to_end_test.cc).
TEST_F(SubCommands, SubmitRefusesAnUnsupportedValueBeforeSending) {
  add("lx300", "quivan_epson");
  qvtest::write_file(dir_.file("notes.txt"), "one\n");
  const struct {
    const char* option;
    const char* err;
  } rows[] = {
      {"quivan-body-lines=5",
       "quivan-printer-app: Unsupported value '5' for 'quivan-body-lines'.\n"},
      {"quivan-left-margin=100x",
       "quivan-printer-app: Unsupported value '100x' for 'quivan-left-margin'.\n"},
      {"quivan-input-text=latin-1",
       "quivan-printer-app: Unsupported value 'latin-1' for 'quivan-input-text'.\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    const run_result r =
        server_->app({"submit", "-d", "lx300", "-o", row.option, dir_.file("notes.txt")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, row.err);
  }
  EXPECT_TRUE(qvtest::job_states(*server_, "lx300").empty());
}

TEST(SubCommandsHelp, NamesTheDeviceSchemesAndTheServersOwnOptions) {
  temp_dir dir;
  const run_result r = app_in(dir.path, {"--help"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* word :
       {"-n COPIES", "parallel:", "usb:", "socket:", "file:", "file-device-dir=", "auth-service=",
        "admin-group=", "device-discovery=local", "listen-hostname=", "quivan-body-lines=",
        "quivan-left-margin=", "quivan-input-text=", "/var/lib/quivan-printer-app"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("-c COPIES"), std::string::npos);
  EXPECT_FALSE(exists(dir.file("quivan-printer-app.sock"))) << "--help started a server";
}

TEST_F(SubCommands, StatusOfAServerWithoutPrintersAndOfItsPrinters) {
  const run_result empty = server_->app({"status"});
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, "Running, idle since the server started (no printers).\n");
  add("lx300", "quivan_epson");
  const run_result one = server_->app({"status"});
  EXPECT_EQ(one.exit_code, 0);
  EXPECT_EQ(one.out.rfind("Running, idle since ", 0), 0u) << one.out;
  EXPECT_EQ(one.out.find("1970"), std::string::npos) << one.out;
  // A printer's reasons follow its date, and a printer that is not there
  // is an error (PAPPL 1.3 ran the reasons into the date, and showed an
  // unknown printer idle since 1970).
  ASSERT_EQ(server_->app({"pause", "-d", "lx300"}).exit_code, 0);
  const run_result paused = server_->app({"status", "-d", "lx300"});
  EXPECT_EQ(paused.exit_code, 0);
  EXPECT_EQ(paused.out.rfind("Running, stopped since ", 0), 0u) << paused.out;
  EXPECT_NE(paused.out.find(" GMT, paused.\n"), std::string::npos) << paused.out;
  const run_result unknown = server_->app({"status", "-d", "nosuch"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("Unable to get the status"), std::string::npos) << unknown.err;
}

// With no server up, a sub-command says so and fails; none starts a server
// of its own (PAPPL 1.3 started one, which then ran on, on the socket
// where the real server is looked for).
TEST(SubCommandsWithoutServer, SayTheServerIsNotRunningAndStartNone) {
  temp_dir dir;
  const std::string socket = dir.file("quivan-printer-app.sock");
  const struct {
    std::vector<std::string> args;
    const char* out;  // status says it on standard output, the others on standard error
    const char* err;
  } rows[] = {
      {{"status"}, "Server is not running.\n", ""},
      {{"printers"}, "", "quivan-printer-app: Server is not running.\n"},
      {{"modify", "-d", "lx300", "-o", "quivan-body-lines=60"},
       "",
       "quivan-printer-app: Server is not running.\n"},
      {{"add", "-d", "lx300", "-m", "quivan_epson", "-v", "file://" + dir.file("out")},
       "",
       "quivan-printer-app: Server is not running.\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0]);
    const run_result r = app_in(dir.path, row.args);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, row.err);
    if (exists(socket)) {
      ADD_FAILURE() << "a server was started";
      app_in(dir.path, {"shutdown"});
    }
  }
  EXPECT_FALSE(exists(dir.file("quivan-printer-app.state")));
}

// A server that root starts by hand keeps its printers, jobs, socket and
// certificate where the system service keeps them, and root's clients find
// it there (PAPPL 1.3 kept them in /var/lib/quivan-printer-app.state,
// /var/spool and /run, apart from the service's). In a mount namespace of
// its own, with /var/lib, /var/spool and /run empty file systems, so that
// nothing of the machine's is touched.
TEST(SubCommandsAsRoot, AServerStartedByHandKeepsItsStateWhereTheServiceDoes) {
  if (getuid() != 0) GTEST_SKIP() << "needs root";
  {
    run_options probe;
    probe.program = "/usr/bin/unshare";
    probe.args = {"-m", "--propagation", "private", "/bin/true"};
    const run_result made = run_program(probe);
    // In a chroot, say, where / is no mount point of its own.
    if (made.exit_code != 0) GTEST_SKIP() << "no mount namespace here: " << made.err;
  }
  temp_dir dir;
  const std::string app = QV_PRINTER_APP;
  const std::string script =
      "for d in /var/lib /var/spool /run; do mount -t tmpfs tmpfs $d || exit 77; done\n"
      "\"$0\" server -o listen-hostname=127.0.0.1 -o device-discovery=local"
      " -o log-file=\"$1/server.log\" &\n"
      "for i in $(seq 100); do \"$0\" status >/dev/null 2>&1 && break; sleep 0.1; done\n"
      "\"$0\" add -d lx300 -m quivan_epson -v socket://127.0.0.1:9 || exit 3\n"
      "\"$0\" printers\n"
      "\"$0\" shutdown\n"
      "wait $! || exit 4\n"
      "find /run /var/spool -mindepth 1\n"
      // The certificate is named for the host.
      "cd /var/lib && find . | sed 's|/ssl/.*[.]|/ssl/HOST.|' | sort\n"
      "grep -q lx300 quivan-printer-app/quivan-printer-app.state && echo kept\n";
  run_options o;
  o.program = "/usr/bin/unshare";
  o.args = {"-m", "--propagation", "private", "/bin/sh", "-c", script, app, dir.path};
  o.env = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin",
           "TZ=UTC",
           "LANG=C",
           "HOME=" + dir.path,
           "TMPDIR=" + dir.path,
           "LSAN_OPTIONS=print_suppressions=0:suppressions=" QV_SOURCE_DIR
           "/tests/printer_app/lsan.supp"};
  o.hang_guard_ms = 60000;
  const run_result r = run_program(o);
  if (r.exit_code == 77) GTEST_SKIP() << "no mount namespace here: " << r.err;
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err << qvtest::read_file(dir.file("server.log"));
  EXPECT_EQ(r.out,
            "lx300\n"
            ".\n"
            "./quivan-printer-app\n"
            "./quivan-printer-app/quivan-printer-app.d\n"
            "./quivan-printer-app/quivan-printer-app.sock\n"
            "./quivan-printer-app/quivan-printer-app.state\n"
            "./quivan-printer-app/ssl\n"
            "./quivan-printer-app/ssl/HOST.crt\n"
            "./quivan-printer-app/ssl/HOST.key\n"
            "kept\n")
      << r.err;
}

// A second server where one runs would take its socket and share its state
// file: it is refused, and the first goes on answering.
TEST_F(SubCommands, ASecondServerOnTheSameStateIsRefused) {
  const run_result second = server_->app({"server", "-o", "device-discovery=local"});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.err,
            "quivan-printer-app: A server is running already (" + server_->socket_path() + ").\n");
  add("lx300", "quivan_epson");
  EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
}

// The server's TLS certificate is made in its state folder, never in
// CUPS's /etc/cups/ssl (which the service may not write).
TEST_F(SubCommands, TheTlsCertificateIsKeptInTheStateFolder) {
  http_t* http = httpConnect2("127.0.0.1", server_->port(), nullptr, AF_INET,
                              HTTP_ENCRYPTION_ALWAYS, 1, 10000, nullptr);
  ASSERT_NE(http, nullptr) << cupsLastErrorString() << server_->log();
  httpClose(http);
  std::vector<std::string> made;
  if (DIR* d = opendir(dir_.file("ssl").c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".crt") == 0) made.push_back(name);
    }
    closedir(d);
  }
  EXPECT_EQ(made.size(), 1u) << server_->log();
}

// The width and height a PNG's header gives, or 0 x 0 for no PNG.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](size_t at) {
    unsigned v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// Each printer shows the application's own icon in PAPPL's three sizes,
// not PAPPL's stock one (which the system's own pages still show).
TEST_F(SubCommands, PrintersHaveTheApplicationsOwnIcon) {
  add("lx300", "quivan_epson");
  const std::string stock_small = qvtest::web_page(*server_, "/navicon.png");
  const std::string stock_medium = qvtest::web_page(*server_, "/favicon.png");
  ASSERT_FALSE(stock_small.empty());
  const struct {
    const char* file;
    unsigned size;
    const std::string& stock;
  } rows[] = {{"icon-sm.png", 48, stock_small},
              {"icon-md.png", 128, stock_medium},
              {"icon-lg.png", 512, stock_medium}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string icon = qvtest::web_page(*server_, std::string("/lx300/") + row.file);
    EXPECT_EQ(png_size(icon), std::make_pair(row.size, row.size));
    EXPECT_NE(icon, row.stock);
  }
  const std::string icons = qvtest::printer_attribute(*server_, "lx300", "printer-icons");
  EXPECT_NE(icons.find("/lx300/icon-md.png"), std::string::npos) << icons;
}

}  // namespace
