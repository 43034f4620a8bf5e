// SPDX-License-Identifier: Apache-2.0
// The printer device: the status mapping from the kernel drivers' values to
// the BIOS form, real paths standing in for the device, and its opening.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host_internal.h"
#include "platform/printer_port.h"
#include "support/host_env.h"
#include "support/run_binary.h"

namespace {

using qv::bios_status;
using qv::printer_probe;
using qvtest::host;

constexpr unsigned lp_major = 6;

printer_probe parallel(int reg) { return {0, true, lp_major, reg}; }
printer_probe usb(int status) { return {0, true, qv::usb_printer_major, status}; }
printer_probe failed(int error) { return {error, true, lp_major, 0}; }

// One table for both drivers and the failures: the parallel port's status
// register (the lp driver), the USB printer class's port status (usblp),
// and the errors of the stat, open or ioctl.
TEST(HostPrinterMapping, EveryProbeInBiosForm) {
  const struct {
    const char* state;
    printer_probe probe;
    uint8_t bios;
  } rows[] = {
      {"parallel: ready", parallel(0xDF), 0x90},  // low bits carry no meaning
      {"parallel: ready, low bits clear", parallel(0xD8), 0x90},
      {"parallel: off-line", parallel(0x47), 0x08},
      {"parallel: off-line, selected", parallel(0x57), 0x18},
      {"parallel: switched off", parallel(0x87), 0xC8},
      {"parallel: switched off, no ack", parallel(0xC7), 0x88},
      {"parallel: to be waited out", parallel(0x8F), 0xC0},
      {"parallel: out of paper", parallel(0xFF), 0xB0},
      {"parallel: busy", parallel(0x5F), 0x10},
      {"USB: ready", usb(0x18), 0x90},
      {"USB: ready, reserved bits set", usb(0xDF), 0x90},
      {"USB: not selected", usb(0x08), 0x80},
      {"USB: selected, error", usb(0x10), 0x98},
      {"USB: error, not selected", usb(0x00), 0x88},
      {"USB: out of paper", usb(0x38), 0xB0},
      {"no such path", failed(ENOENT), 5},
      {"a file in the path", failed(ENOTDIR), 5},
      {"no device behind the node", failed(ENXIO), 5},
      {"no driver", failed(ENODEV), 5},
      {"a device that is no printer", failed(ENOTTY), 0x90},
      {"an ioctl the driver refuses", failed(EINVAL), 0x90},
      {"a file or a FIFO", {0, false, 0, 0}, 0x90},
      {"no permission", failed(EACCES), 0x00},
      {"an I/O error", failed(EIO), 0x00},
      {"held by another job", failed(EBUSY), 0x00},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    EXPECT_EQ(bios_status(row.probe), row.bios);
  }
}

// A pseudo-terminal whose other side was never unlocked: a character device
// whose opening fails with EIO, as a printer that cannot be reached does.
struct locked_pty {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  std::string slave = master >= 0 ? ptsname(master) : "";
  ~locked_pty() {
    if (master >= 0) ::close(master);
  }
};

TEST(HostPrinterDevice, StatusOfRealPaths) {
  qvtest::temp_dir dir;
  qvtest::write_file(dir.file("file"), "");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  locked_pty locked;
  ASSERT_GE(locked.master, 0);
  locked_pty terminal;
  ASSERT_GE(terminal.master, 0);
  ASSERT_EQ(unlockpt(terminal.master), 0);
  const struct {
    std::string path;
    uint8_t bios;
  } rows[] = {
      {dir.file("file"), 0x90},
      {dir.file("fifo"), 0x90},
      {"/dev/null", 0x90},
      {terminal.slave, 0x90},
      {dir.file("missing"), 5},
      {dir.file("file/lp0"), 5},
      {"", 5},
      {locked.slave, 0x00},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    qvtest::scoped_env prn("QV_PRN", row.path);
    EXPECT_EQ(host().printer_status(host().ctx), row.bios);
  }
}

// A regular file standing in keeps its bytes while the run writes: they wait
// apart (no name in the directory) and replace the file's at close, unless
// withdrawn. The handle is the file itself, so inputs can be compared with it.
TEST(HostPrinterDevice, AFileStandingInKeepsItsBytesUntilClose) {
  for (const bool withdraw : {false, true}) {
    SCOPED_TRACE(withdraw ? "withdrawn" : "closed");
    qvtest::temp_dir dir;
    qvtest::write_file(dir.file("prn"), "an older and longer run");
    qvtest::scoped_env prn("QV_PRN", dir.file("prn"));
    const int h = host().open_printer(host().ctx);
    ASSERT_GE(h, 0);
    EXPECT_EQ(host().write(host().ctx, h, "\x1b@\r\n", 4), 4);
    EXPECT_EQ(qvtest::read_file(dir.file("prn")), "an older and longer run");
    const int input = open(dir.file("prn").c_str(), O_RDONLY);
    EXPECT_TRUE(host().same_file(host().ctx, h, input));
    close(input);
    EXPECT_FALSE(host().withdraw_output(host().ctx, input)) << "only the printer's is";
    if (withdraw) {
      EXPECT_TRUE(host().withdraw_output(host().ctx, h));
    }
    EXPECT_EQ(host().close(host().ctx, h), 0);
    EXPECT_EQ(qvtest::read_file(dir.file("prn")),
              withdraw ? "an older and longer run" : "\x1b@\r\n");
    EXPECT_EQ(std::system(("test \"$(ls -A " + dir.path + ")\" = prn").c_str()), 0)
        << "nothing is left beside the file";
  }
}

// A device takes its bytes at once: nothing to withdraw. A missing path is
// never created.
TEST(HostPrinterDevice, ADeviceIsWrittenAsItIsAndAMissingOneNeverCreated) {
  qvtest::temp_dir dir;
  {
    qvtest::scoped_env prn("QV_PRN", "/dev/null");
    const int h = host().open_printer(host().ctx);
    ASSERT_GE(h, 0);
    EXPECT_FALSE(host().withdraw_output(host().ctx, h));
    EXPECT_EQ(host().write(host().ctx, h, "x", 1), 1);
    EXPECT_EQ(host().close(host().ctx, h), 0);
  }
  qvtest::scoped_env prn("QV_PRN", dir.file("lp0"));
  EXPECT_EQ(host().open_printer(host().ctx), -1);
  EXPECT_NE(access(dir.file("lp0").c_str(), F_OK), 0);
}

}  // namespace
