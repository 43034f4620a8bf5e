// SPDX-License-Identifier: Apache-2.0
// Who may change the printers and the jobs, and which devices a printer
// may have: the server as root (or as the test's user), clients as root
// and as nobody.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "app_fixture.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

const char* const refusal =
    "Changing printers over the network needs authentication: start the server with "
    "-o auth-service=SERVICE (a PAM service such as login), or use the sub-commands as root "
    "on this machine.";

// Over TCP, loopback included, no change is made without an auth-service,
// whoever asks; the answer says how to allow it. Printing goes on.
TEST_F(PrinterApp, ChangesOverTcpAreRefusedWithHowToAllowThem) {
  add("lx300", "quivan_epson");
  mkdir(dir_.file("evil").c_str(), 0755);
  const std::string system_uri =
      "ipp://127.0.0.1:" + std::to_string(server_->port()) + "/ipp/system";
  const std::string printer_uri = server_->printer_uri("lx300");
  const struct {
    const char* name;
    std::vector<std::string> args;
  } rows[] = {
      {"add",
       {"add", "-u", system_uri, "-d", "evil", "-m", "quivan_epson", "-v",
        "file://" + dir_.file("evil")}},
      {"modify", {"modify", "-u", printer_uri, "-o", "quivan-body-lines=20"}},
      {"delete", {"delete", "-u", printer_uri}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = server_->app(row.args);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  }
  EXPECT_EQ(qvtest::set_default(*server_, "lx300", {"quivan-body-lines", "20", true}, true),
            IPP_STATUS_ERROR_FORBIDDEN);
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "75");
  const auto printers = server_->app({"printers"});
  EXPECT_EQ(printers.out, "lx300\n");

  const job_outcome job = print("lx300", "still printing\n", "after");
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
}

// As nobody, neither way of changing printers works: TCP refuses the
// change, and the local socket checks who is asking. Printing works both
// ways.
TEST_F(PrinterApp, AnotherUserCanChangeNoPrinterEitherWay) {
  if (!qvtest::other_user_unavailable().empty()) GTEST_SKIP() << qvtest::other_user_unavailable();
  add("lx300", "quivan_epson");
  chmod(dir_.path.c_str(), 0711);  // nobody may reach the socket's name
  qvtest::write_file(dir_.file("notes.txt"), "for everyone\n");
  chmod(dir_.file("notes.txt").c_str(), 0644);

  const std::string system_uri =
      "ipp://127.0.0.1:" + std::to_string(server_->port()) + "/ipp/system";
  const std::vector<std::string> add_evil = {
      "add", "-d", "evil", "-m", "quivan_epson", "-v", "parallel:///root/x"};
  std::vector<std::string> over_tcp = add_evil;
  over_tcp.insert(over_tcp.begin() + 1, {"-u", system_uri});
  const auto tcp = server_->app(over_tcp, true);
  EXPECT_NE(tcp.exit_code, 0);
  EXPECT_NE(tcp.err.find(refusal), std::string::npos) << tcp.err;

  const char* const local_refusal =
      "Changing printers is for root and the server's admin group: run the sub-command as root, "
      "or start the server with -o admin-group=GROUP.";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } local[] = {{"add", add_evil},
               {"modify", {"modify", "-d", "lx300", "-o", "quivan-body-lines=20"}},
               {"delete", {"delete", "-d", "lx300"}}};
  for (const auto& row : local) {
    SCOPED_TRACE(row.name);
    const auto r = server_->app(row.args, true);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find(local_refusal), std::string::npos) << r.err;
  }
  EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "75");

  for (bool by_tcp : {true, false}) {
    SCOPED_TRACE(by_tcp ? "printing over TCP" : "printing through the local socket");
    std::vector<std::string> submit = {"submit", "-t", "nobody", dir_.file("notes.txt")};
    if (by_tcp)
      submit.insert(submit.begin() + 1, {"-u", server_->printer_uri("lx300")});
    else
      submit.insert(submit.begin() + 1, {"-d", "lx300"});
    const auto r = server_->app(submit, true);
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
}

// A member of the admin group changes printers through the local socket.
TEST_F(PrinterApp, TheAdminGroupMayChangePrintersLocally) {
  if (!qvtest::other_user_unavailable().empty()) GTEST_SKIP() << qvtest::other_user_unavailable();
  const group* nogroup = getgrgid(65534);
  if (!nogroup) GTEST_SKIP() << "no group 65534";
  start({std::string("admin-group=") + nogroup->gr_name});
  add("lx300", "quivan_epson");
  chmod(dir_.path.c_str(), 0711);
  const auto r = server_->app({"modify", "-d", "lx300", "-o", "quivan-body-lines=20"}, true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "quivan-body-lines-default"), "20");
}

// A job is changed by its owner alone: over TCP a client that names
// another user may neither cancel, release nor hold it, and its
// Cancel-My-Jobs cancels none of it; through the local socket another user
// may not cancel it, its owner may. The owner cancels a job, and all of
// theirs.
TEST_F(PrinterApp, OnlyAJobsOwnerChangesIt) {
  add("lx300", "quivan_epson");
  const char* const job_refusal =
      "Only the job's owner may cancel, hold, release or add to it (or root and the server's "
      "admin group, through the local socket).";
  const std::vector<qvtest::job_attribute> hold = {{"job-hold-until", "indefinite", false}};
  job_outcome testers = qvtest::print_job(*server_, "lx300", "mine\n", "text/plain", "mine", hold);
  job_outcome testers_too =
      qvtest::print_job(*server_, "lx300", "mine too\n", "text/plain", "mine-too", hold);
  ASSERT_EQ(testers.status, IPP_STATUS_OK);
  ASSERT_EQ(testers_too.status, IPP_STATUS_OK);
  const struct {
    const char* name;
    ipp_op_t op;
  } others[] = {
      {"cancel", IPP_OP_CANCEL_JOB}, {"release", IPP_OP_RELEASE_JOB}, {"hold", IPP_OP_HOLD_JOB}};
  for (const auto& row : others) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(qvtest::job_request(*server_, "lx300", testers.id, row.op, "mallory"),
              IPP_STATUS_ERROR_FORBIDDEN);
    EXPECT_STREQ(cupsLastErrorString(), job_refusal);
  }
  EXPECT_EQ(qvtest::job_request(*server_, "lx300", 0, IPP_OP_CANCEL_MY_JOBS, "mallory"),
            IPP_STATUS_OK);
  for (job_outcome* job : {&testers, &testers_too}) {
    qvtest::job_state_now(*server_, "lx300", job);
    EXPECT_EQ(job->state, IPP_JSTATE_HELD);
  }

  if (qvtest::other_user_unavailable().empty()) {
    chmod(dir_.path.c_str(), 0711);  // nobody may reach the socket's name
    const auto refused =
        server_->app({"cancel", "-d", "lx300", "-j", std::to_string(testers.id)}, true);
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.err.find(job_refusal), std::string::npos) << refused.err;
    qvtest::job_state_now(*server_, "lx300", &testers);
    EXPECT_EQ(testers.state, IPP_JSTATE_HELD);

    job_outcome nobodys =
        qvtest::print_job(*server_, "lx300", "theirs\n", "text/plain", "theirs", hold, "nobody");
    ASSERT_EQ(nobodys.status, IPP_STATUS_OK);
    const auto own =
        server_->app({"cancel", "-d", "lx300", "-j", std::to_string(nobodys.id)}, true);
    EXPECT_EQ(own.exit_code, 0) << own.err;
    qvtest::job_state_now(*server_, "lx300", &nobodys);
    EXPECT_EQ(nobodys.state, IPP_JSTATE_CANCELED);
  }

  EXPECT_EQ(qvtest::cancel_job(*server_, "lx300", testers.id), IPP_STATUS_OK);
  qvtest::job_state_now(*server_, "lx300", &testers);
  EXPECT_EQ(testers.state, IPP_JSTATE_CANCELED);
  EXPECT_EQ(qvtest::job_request(*server_, "lx300", 0, IPP_OP_CANCEL_MY_JOBS, "tester"),
            IPP_STATUS_OK);
  qvtest::job_state_now(*server_, "lx300", &testers_too);
  EXPECT_EQ(testers_too.state, IPP_JSTATE_CANCELED);
}

// On the local socket the server knows who connects: a job belongs to the
// socket's peer whatever name the request claims, so that nobody cannot
// make a job that root's rights would then be needed for, nor pass off
// one as another user's. Over TCP without authentication the claimed name
// stays (the client is who it says).
TEST_F(PrinterApp, AJobOnTheLocalSocketBelongsToItsPeer) {
  if (const std::string why = qvtest::other_user_unavailable(); !why.empty()) GTEST_SKIP() << why;
  add("lx300", "quivan_epson");
  chmod(dir_.path.c_str(), 0711);  // nobody may reach the socket's name
  qvtest::write_file(dir_.file("claimed.txt"), "whose is this\n");
  chmod(dir_.file("claimed.txt").c_str(), 0644);
  const auto submitted =
      server_->app({"submit", "-d", "lx300", "-o", "job-hold-until=indefinite",
                    dir_.file("claimed.txt")},
                   true, {"CUPS_USER=root"});
  ASSERT_EQ(submitted.exit_code, 0) << submitted.err << server_->log();
  job_outcome tcp = qvtest::print_job(*server_, "lx300", "mine\n", "text/plain", "over-tcp",
                                      {{"job-hold-until", "indefinite", false}}, "root");
  ASSERT_EQ(tcp.status, IPP_STATUS_OK);
  // The jobs sub-command's lines: ID STATE OWNER NAME.
  const std::string jobs = server_->app({"jobs", "-d", "lx300"}).out;
  auto owner_of = [&](const std::string& name) {
    std::istringstream lines(jobs);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string id, state, owner, job_name;
      if (fields >> id >> state >> owner >> job_name && job_name == name) return owner;
    }
    return std::string("(no such job)");
  };
  EXPECT_EQ(owner_of("claimed.txt"), "nobody") << jobs;
  EXPECT_EQ(owner_of("over-tcp"), "root") << jobs;
  // Its owner, not root, may cancel it.
  const auto own = server_->app({"cancel", "-d", "lx300", "-j", "1"}, true);
  EXPECT_EQ(own.exit_code, 0) << own.err;
  EXPECT_EQ(qvtest::job_request(*server_, "lx300", tcp.id, IPP_OP_CANCEL_JOB, "root"),
            IPP_STATUS_OK);
}

// A printer's device is a printer's port or a file in file-device-dir:
// anything else is refused with the reason, as the user adds it.
TEST_F(PrinterApp, DevicesThatAreNoPrinterAreRefusedWithTheReason) {
  const std::string inside = dir_.file("inside");
  mkdir(inside.c_str(), 0755);
  qvtest::write_file(dir_.file("regular"), "keep me\n");
  symlink(dir_.file("regular").c_str(), dir_.file("to-regular").c_str());
  symlink("/etc", (inside + "/to-etc").c_str());
  const std::string not_printer = "not a printer device";
  const std::string outside = "outside file-device-dir";
  const struct {
    const char* name;
    std::string uri;
    std::string reason;
  } rows[] = {
      {"regular file as a port", "parallel://" + dir_.file("regular"), not_printer},
      {"/dev/null as a port", "parallel:///dev/null", not_printer},
      {"symbolic link to a file as a port", "parallel://" + dir_.file("to-regular"), not_printer},
      {"file outside the directory", "file:///etc/passwd", outside},
      {"directory outside through a link", "file://" + inside + "/to-etc", outside},
      {"way out with ..", "file://" + inside + "/../../etc", outside},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = server_->app({"add", "-d", "bad", "-m", "quivan_epson", "-v", row.uri});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("Device '" + row.uri + "' refused: " + row.reason), std::string::npos)
        << r.err;
  }
  EXPECT_EQ(server_->app({"printers"}).out, "");
  EXPECT_EQ(qvtest::read_file(dir_.file("regular")), "keep me\n");
  add_on("fine", "quivan_epson", "file://" + inside);
}

// Whoever may write inside file-device-dir cannot make the root server
// write elsewhere, nor read the jobs: a link that nobody puts in the place
// of a job's file in a directory device is passed over, and the file it
// leads to keeps its bytes; the job gets a new file for the server's user
// alone. A device file that does not exist yet is made by the first job,
// for the server's user alone.
TEST_F(PrinterApp, ALinkInTheDeviceDirectoryLeadsTheServerNowhere) {
  if (geteuid() != 0) GTEST_SKIP() << "the rule is for a server running as root";
  if (!qvtest::other_user_unavailable().empty()) GTEST_SKIP() << qvtest::other_user_unavailable();
  chmod(dir_.path.c_str(), 0711);
  const std::string drop = dir_.file("drop");
  ASSERT_EQ(mkdir(drop.c_str(), 0755), 0);
  ASSERT_EQ(chown(drop.c_str(), qvtest::other_uid, qvtest::other_uid), 0);
  add_on("shared", "quivan_epson", "file://" + drop);
  qvtest::temp_dir elsewhere;
  const std::string secret = elsewhere.file("secret");
  qvtest::write_file(secret, "root's own\n");
  qvtest::run_options ln;
  ln.program = "/bin/ln";
  ln.args = {"-s", secret, drop + "/planted.prn"};
  const auto planted = qvtest::run_program(qvtest::as_other_user(ln));
  ASSERT_EQ(planted.exit_code, 0) << planted.err;

  // A file planted for the next job's name, open to everyone, is passed
  // over too: the job gets a new file that only the server's user reads.
  qvtest::run_options plant;
  plant.program = "/bin/sh";
  plant.args = {"-c", "printf mine > '" + drop + "/planted-2.prn' && chmod 666 '" + drop +
                          "/planted-2.prn'"};
  ASSERT_EQ(qvtest::run_program(qvtest::as_other_user(plant)).exit_code, 0);

  const job_outcome job = print("shared", "meant for the printer\n", "planted");
  ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
  EXPECT_EQ(qvtest::read_file(secret), "root's own\n");
  EXPECT_EQ(qvtest::read_file(drop + "/planted-2.prn"), "mine");
  EXPECT_EQ(qvtest::read_file(drop + "/planted-3.prn"),
            qvtest::direct_run("meant for the printer\n", "planted", job, {"epson"}));
  struct stat job_file;
  ASSERT_EQ(stat((drop + "/planted-3.prn").c_str(), &job_file), 0);
  EXPECT_EQ(job_file.st_mode & 0777, 0600u);
  EXPECT_EQ(job_file.st_uid, 0u);

  const std::string fresh = dir_.file("fresh.prn");
  add_on("fresh", "quivan_epson", "file://" + fresh);
  const job_outcome made = print("fresh", "new file\n", "made");
  ASSERT_EQ(made.state, IPP_JSTATE_COMPLETED) << made.message;
  EXPECT_EQ(qvtest::read_file(fresh), qvtest::direct_run("new file\n", "made", made, {"epson"}));
  struct stat st;
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A server running as root without file-device-dir takes no file: device.
TEST_F(PrinterApp, RootServerWithoutFileDeviceDirTakesNoFileDevice) {
  if (geteuid() != 0) GTEST_SKIP() << "the rule is for a server running as root";
  start({"file-device-dir="});
  const auto r =
      server_->app({"add", "-d", "bad", "-m", "quivan_epson", "-v", "file://" + dir_.path});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("refused: file-device-dir is not set"), std::string::npos) << r.err;
}

// A printer kept in the state file whose device the server no longer takes
// (file-device-dir changed) is not loaded, and the log says why.
TEST_F(PrinterApp, AStoredPrinterWhoseDeviceIsRefusedIsNotLoaded) {
  add("lx300", "quivan_epson");
  const std::string elsewhere = dir_.file("elsewhere");
  mkdir(elsewhere.c_str(), 0755);
  start({"file-device-dir=" + elsewhere});
  EXPECT_EQ(server_->app({"printers"}).out, "");
  EXPECT_NE(server_->log().find("refused: outside file-device-dir"), std::string::npos);
}

}  // namespace
