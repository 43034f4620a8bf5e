// SPDX-License-Identifier: Apache-2.0
// With an auth-service (the system's service has one), printing and
// reading stay open over TCP to a client that sends no login, as without
// one, and a job is changed by its owner alone; PAPPL 1.3 asked every
// such client to log in, for a print job too, so that no IPP client on
// the network (nor a CUPS queue of this server) could print. A change of
// a printer still needs an admin's login.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

TEST_F(PrinterApp, WithAnAuthServicePrintingNeedsNoLogin) {
  start({"auth-service=login"});
  add("lx300", "quivan_epson");
  const job_outcome printed = print("lx300", "printed without a login\n", "open");
  EXPECT_EQ(printed.state, IPP_JSTATE_COMPLETED) << printed.message;
  EXPECT_EQ(qvtest::job_request(*server_, "lx300", 0, IPP_OP_GET_JOBS, "anyone"), IPP_STATUS_OK)
      << cupsLastErrorString();

  const std::vector<qvtest::job_attribute> hold = {{"job-hold-until", "indefinite", false}};
  job_outcome held = qvtest::print_job(*server_, "lx300", "held\n", "text/plain", "held", hold);
  ASSERT_EQ(held.status, IPP_STATUS_OK) << cupsLastErrorString() << server_->log();
  for (ipp_op_t op : {IPP_OP_CANCEL_JOB, IPP_OP_RELEASE_JOB}) {
    SCOPED_TRACE(ippOpString(op));
    EXPECT_EQ(qvtest::job_request(*server_, "lx300", held.id, op, "mallory"),
              IPP_STATUS_ERROR_FORBIDDEN);
    qvtest::job_state_now(*server_, "lx300", &held);
    EXPECT_EQ(held.state, IPP_JSTATE_HELD);
  }
  EXPECT_EQ(qvtest::release_job(*server_, "lx300", held.id), IPP_STATUS_OK)
      << cupsLastErrorString();
  qvtest::wait_for_job(*server_, "lx300", &held);
  EXPECT_EQ(held.state, IPP_JSTATE_COMPLETED) << held.message;

  // A change of the printer is no print job: it asks for a login.
  EXPECT_NE(qvtest::job_request(*server_, "lx300", 0, IPP_OP_PAUSE_PRINTER, "tester"),
            IPP_STATUS_OK);
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "printer-state"), "idle");
}

}  // namespace
