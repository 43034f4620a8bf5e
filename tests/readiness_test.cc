// SPDX-License-Identifier: Apache-2.0
#include "printer/readiness.h"

#include <string>

#include "support/scripted_run.h"

namespace {

TEST(ReadinessCode, ComparesTheWholeByte) {
  struct row {
    uint8_t status;
    int code;
  } rows[] = {{0x90, 1},   {0x08, 2},   {0x18, 2},   {0xC8, 3},  {0x88, 3}, {0xC0, 4},
              {0x00, 0},   {0x01, 1},   {0x02, 2},   {0x03, 3},  {0x04, 4}, {0x05, 5},
              {0xD0, 208}, {0x91, 145}, {0x98, 152}, {0xFF, 255}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.status);
    EXPECT_EQ(qv::readiness_code(r.status), r.code);
  }
}

const char* const off_line =
    "Please place the printer ON-LINE \r\n  or press ANY key to terminate this program\r\n";
const char* const switched_off =
    "Please TURN ON the printer and place ON-LINE \r\n"
    "  or press ANY key to terminate this program\r\n";
const char* const no_printer = "You have no printer connected to the system ??\r\n";

std::string undetermined(int state) {
  return "The printer is in an UNDETERMINED state (" + std::to_string(state) +
         ")\r\nplease correct the situation, or\r\n  press ANY key to terminate\r\n";
}

class ReadinessCheck : public qvtest::scripted_run {};

TEST_F(ReadinessCheck, FollowsThePortAndTheKeyboard) {
  struct row {
    const char* name;
    std::deque<uint8_t> statuses;
    std::deque<bool> keys;
    std::string console;
    int result;
  } rows[] = {
      {"ready at once", {0x90}, {}, "", 1},
      {"status byte 1 is ready", {0x01}, {}, "", 1},
      {"off-line, then ready", {0x08, 0x08, 0x90, 0x90}, {false, false}, off_line, 1},
      {"switched off and a key", {0xC8, 0x90}, {true}, switched_off, 1},
      {"switched off, key, still off", {0xC8, 0xC8}, {true}, switched_off, 0},
      {"off-line turning switched off stays one message",
       {0x08, 0xC8, 0xC8, 0x90, 0x90},
       {false, false, false},
       off_line,
       1},
      {"0xC0 then ready: silent", {0xC0, 0xC0, 0x90, 0x90}, {false}, "", 1},
      {"0xC0 then off-line: prompt after it leaves 0xC0",
       {0xC0, 0x08, 0x08, 0xC8},
       {true},
       off_line,
       0},
      {"a key ends the 0xC0 wait", {0xC0, 0xC0, 0xC0, 0xC0}, {false, true}, "", 0},
      {"no printer", {0x05}, {}, no_printer, 0},
      {"status 0: undetermined", {0x00, 0x00}, {true}, undetermined(0), 0},
      {"status 0xD0: undetermined", {0xD0, 0x90}, {true}, undetermined(208), 1},
      {"status byte 2 is off-line", {0x02, 0x02}, {true}, off_line, 0},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    os.statuses = r.statuses;
    os.keys = r.keys;
    qv::out_attach(&rs->console, platform(), qv::console_handle);
    EXPECT_EQ(qv::check_printer(platform(), &rs->console), r.result);
    EXPECT_EQ(shown(), r.console);
    EXPECT_TRUE(os.statuses.empty()) << os.statuses.size() << " readings left";
    EXPECT_TRUE(os.keys.empty()) << os.keys.size() << " keys left";
    EXPECT_EQ(os.key_wait_depth, 0);
  }
}

TEST_F(ReadinessCheck, ShowsThePromptBeforeWaiting) {
  // The console must be flushed before the wait begins, or a person at a
  // terminal would wait for a prompt they cannot see.
  os.statuses = {0x08};
  os.keys = {true};
  os.statuses.push_back(0x08);
  qv::out_attach(&rs->console, platform(), qv::console_handle);
  qv::check_printer(platform(), &rs->console);
  const auto on = std::find(os.calls.begin(), os.calls.end(), "key_wait_on");
  ASSERT_NE(on, os.calls.end());
  EXPECT_EQ(os.console, off_line) << "written before the keyboard was asked";
}

}  // namespace
