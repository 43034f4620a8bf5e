// SPDX-License-Identifier: Apache-2.0
#include "spool/spool.h"

#include <cstring>
#include <string>

#include "run/outcome.h"
#include "support/scripted_run.h"

namespace {

class SpoolHandOff : public qvtest::scripted_run {
 protected:
  void SetUp() override {
    scripted_run::SetUp();
    std::strcpy(rs->layout.print_dtg, "07/03/26 09:05:41");
    qv::out_attach(&rs->console, platform(), qv::console_handle);
  }
  // Vectors 28h and 2Fh in one segment, with this command-tail area below it.
  void resident(uint16_t segment, const std::string& tail) {
    os.vectors[0x28] = segment;
    os.vectors[0x2F] = segment;
    std::string area(1, static_cast<char>(tail.size()));
    area += tail;
    area.resize(30, '\0');
    os.memory[{static_cast<uint16_t>(segment - 0x10), 0x80}] = area;
  }
};

TEST_F(SpoolHandOff, NamesTheSpoolFileAndDecidesTheMode) {
  struct row {
    const char* name;
    const char* spool;   // nullptr: not set
    const char* dprint;  // nullptr: not set
    const char* spool_name;
    int mode;
  } rows[] = {
      {"directory with separator", "C:\\SPOOL\\", "PRINT", "C:\\SPOOL\\07030905.SPL", 1},
      {"no separator", "C:\\SPOOL", "PRINT", "C:\\SPOOL07030905.SPL", 1},
      {"empty directory", "", "PRINT", "07030905.SPL", 1},
      {"queue program empty", "out/", "", "out/07030905.SPL", 0},
      {"queue program not set", "out/", nullptr, "out/07030905.SPL", 0},
      {"spool not set", nullptr, "PRINT", "", 0},
      {"57 characters fit", "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/", "lp",
       "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/07030905.SPL", 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os.env.clear();
    if (r.spool) os.env["QV_SPOOL"] = r.spool;
    if (r.dprint) os.env["QV_DPRINT"] = r.dprint;
    read_spool();
    EXPECT_STREQ(rs->spool.spool_name, r.spool_name);
    EXPECT_STREQ(rs->spool.queue_program, r.dprint ? r.dprint : "");
    EXPECT_EQ(rs->spool.spool_mode, r.mode == 1);
    EXPECT_FALSE(rs->spool.spool_dir_too_long);
  }
}

TEST_F(SpoolHandOff, OverlongValuesAreFlaggedNotCut) {
  os.env["QV_SPOOL"] = std::string(58, 'd');
  os.env["QV_DPRINT"] = std::string(70, 'p');
  read_spool();
  EXPECT_TRUE(rs->spool.spool_dir_too_long);
  EXPECT_TRUE(rs->spool.queue_program_too_long);
  EXPECT_LT(std::strlen(rs->spool.spool_name), sizeof rs->spool.spool_name);
  EXPECT_TRUE(rs->spool.spool_mode);
}

TEST_F(SpoolHandOff, DetectsAPrintThatPrintsToADevice) {
  struct row {
    const char* tail;
    int ready;
  } rows[] = {
      {" /D:LPT1", 1},
      {" /D:lpt1", 1},
      {" /D:Com2", 1},
      {" /D:PRN", 1},
      {" /Q:5 /D:AUX", 1},
      {"/D:LPT1", 1},
      {" /D:NUL", 0},
      {" /D:LP", 0},
      {" /d:lpt1", 0},
      {" /B:512", 0},
      {"", 0},
      // Only the first 29 bytes of the tail count.
      {" /Q:32 /B:4096 /M:2 /U:/D:LPT1", 1},  // "LPT" ends at byte 29
      {" /Q:32 /B:4096 /M:2 /U:1/D:LPT1", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tail);
    os.memory.clear();
    resident(0x2000, r.tail);
    EXPECT_EQ(qv::print_queue_ready(platform()), r.ready);
  }
}

TEST_F(SpoolHandOff, TheLengthByteBoundsTheTail) {
  os.vectors[0x28] = os.vectors[0x2F] = 0x1000;
  std::string area = std::string(1, '\x03') + " /D:LPT1";  // only " /D" counts
  area.resize(30, '\0');
  os.memory[{0x0FF0, 0x80}] = area;
  EXPECT_EQ(qv::print_queue_ready(platform()), 0);
  area[0] = '\x07';  // " /D:LPT"
  os.memory[{0x0FF0, 0x80}] = area;
  EXPECT_EQ(qv::print_queue_ready(platform()), 1);
  area[0] = '\xff';  // a length past the 29 bytes copied
  os.memory[{0x0FF0, 0x80}] = area;
  EXPECT_EQ(qv::print_queue_ready(platform()), 1);
}

TEST_F(SpoolHandOff, ReadsNoMemoryWithoutACommonLowSegment) {
  struct row {
    uint16_t idle, multiplex;
    int ready;
  } rows[] = {{0x1000, 0x1001, 0}, {0x3001, 0x3001, 0}, {0xFFFF, 0xFFFF, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.idle);
    os.vectors[0x28] = r.idle;
    os.vectors[0x2F] = r.multiplex;
    EXPECT_EQ(qv::print_queue_ready(platform()), r.ready);
  }
  EXPECT_EQ(std::count(os.calls.begin(), os.calls.end(), "far_read"), 0);
  resident(0x3000, " /D:PRN");
  EXPECT_EQ(qv::print_queue_ready(platform()), 1) << "3000h itself passes";
}

TEST_F(SpoolHandOff, RunsTheQueueProgramWithTheSpoolName) {
  os.env["QV_SPOOL"] = "C:\\SPOOL\\";
  os.env["QV_DPRINT"] = "C:\\DOS\\PRINT";
  read_spool();
  resident(0x2000, " /D:LPT1");
  os.programs = {{0, 0x0003}};
  qv::hand_off_spool(rs->spool, platform(), &rs->console);
  ASSERT_EQ(os.runs.size(), 1u);
  EXPECT_EQ(os.runs[0],
            (std::vector<std::string>{"C:\\DOS\\PRINT", "dummy", "C:\\SPOOL\\07030905.SPL"}));
  EXPECT_EQ(shown(), "\r\n Activating [C:\\DOS\\PRINT] = 0 / 3\r\n");
}

TEST_F(SpoolHandOff, ReportsEveryOutcome) {
  struct row {
    const char* name;
    bool resident;
    qv::scripted_program program;
    const char* console;
  } rows[] = {
      {"no resident PRINT",
       false,
       {},
       "It does not appear that background PRINT is installed.\r\n"
       "The file(s) have been spooled, as directed.\r\n"},
      {"program not found", true, {-1, 0}, "\r\n Activating [lp] = -1 / 0\r\n"},
      {"program failed", true, {0, 0x0102}, "\r\n Activating [lp] = 0 / 258\r\n"},
      {"status word shown signed", true, {0, 0xFF01}, "\r\n Activating [lp] = 0 / -255\r\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "lp"}};
    read_spool();
    os.memory.clear();
    if (r.resident) {
      resident(0x2000, " /D:LPT1");
      os.programs = {r.program};
    } else {
      os.vectors[0x28] = 0x1000;
      os.vectors[0x2F] = 0x2000;
    }
    qv::hand_off_spool(rs->spool, platform(), &rs->console);
    EXPECT_EQ(shown(), r.console);
  }
}

TEST_F(SpoolHandOff, AnOverlongQueueProgramIsNotRun) {
  os.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", std::string(80, 'q')}};
  read_spool();
  resident(0x2000, " /D:LPT1");
  qv::hand_off_spool(rs->spool, platform(), &rs->console);
  EXPECT_TRUE(os.runs.empty());
  EXPECT_EQ(shown(), "\r\n Activating [" + std::string(69, 'q') + "] = -1 / 0\r\n");
}

}  // namespace

namespace {

class SpoolCreation : public qvtest::scripted_run {
 protected:
  void SetUp() override {
    scripted_run::SetUp();
    os.clock = qv::clock_reading{2026, 7, 3, 9, 5, 41};
    std::strcpy(rs->layout.print_dtg, "07/03/26 09:05:41");
    os.env = {{"QV_SPOOL", "OUT\\"}, {"QV_DPRINT", "LP"}};
    read_spool();
  }
  std::vector<std::string> creations() const {
    std::vector<std::string> names;
    for (const std::string& call : os.calls) {
      if (call.rfind("create_new ", 0) == 0) names.push_back(call.substr(11));
    }
    return names;
  }
  static std::vector<std::string> names(const std::string& extensions) {
    std::vector<std::string> all;
    for (char e : extensions) all.push_back(std::string("OUT\\07030905.SP") + e);
    return all;
  }
};

TEST_F(SpoolCreation, TakesTheFirstFreeNameOfTen) {
  struct row {
    const char* name;
    const char* taken;  // last letters of the extensions in use
    int created;        // index into "L123456789" of the name created, -1 none
  } rows[] = {
      {"all free", "", 0},
      {"SPL taken", "L", 1},
      {"SPL to SP3 taken", "L123", 4},
      {"a gap is used", "L12456789", 3},
      {"only SP9 free", "L12345678", 9},
      {"all ten taken", "L123456789", -1},
  };
  const std::string all = "L123456789";
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    os.calls.clear();
    os.created.clear();
    os.handles.clear();
    os.taken.clear();
    for (const std::string& n : names(r.taken)) os.taken.insert(n);
    read_spool();
    const int handle = qv::create_spool_file(&rs->spool, platform());
    const size_t tried = r.created < 0 ? all.size() : static_cast<size_t>(r.created) + 1;
    EXPECT_EQ(creations(), names(all.substr(0, tried)));
    if (r.created < 0) {
      EXPECT_EQ(handle, -1);
      EXPECT_TRUE(os.created.empty());
    } else {
      EXPECT_GE(handle, 0);
      EXPECT_EQ(rs->spool.spool_name, names(all.substr(r.created, 1))[0]);
      EXPECT_EQ(os.created.count(rs->spool.spool_name), 1u);
    }
  }
}

TEST_F(SpoolCreation, AnotherFailureEndsTheSearchAtOnce) {
  os.spool_creates = false;
  EXPECT_EQ(qv::create_spool_file(&rs->spool, platform()), -1);
  EXPECT_EQ(creations(), names("L"));
  os.calls.clear();
  os.env["QV_SPOOL"] = std::string(58, 'd');
  read_spool();
  EXPECT_EQ(qv::create_spool_file(&rs->spool, platform()), -1);
  EXPECT_TRUE(creations().empty()) << "a name that does not fit is not tried";
}

// The name the queue program gets, and the messages name, is the one the
// host created, spelt as the host resolved it.
TEST_F(SpoolCreation, TheNameUsedIsTheHostPathOfTheFileCreated) {
  os.taken = {"OUT\\07030905.SPL"};
  os.host_paths["OUT\\07030905.SP1"] = "out/07030905.SP1";
  os.vectors[0x28] = os.vectors[0x2F] = 0x2000;
  os.memory[{0x1FF0, 0x80}] = std::string("\x08 /D:LPT1") + std::string(21, '\0');
  os.programs = {{0, 0}};
  EXPECT_EQ(run({}), 0);
  ASSERT_EQ(os.runs.size(), 1u);
  EXPECT_EQ(os.runs[0], (std::vector<std::string>{"LP", "dummy", "out/07030905.SP1"}));
  EXPECT_FALSE(os.created["OUT\\07030905.SP1"].empty()) << "the set-up went into it";

  start_afresh(qv::clock_reading{2026, 7, 3, 9, 5, 41});
  os.env = {{"QV_SPOOL", "OUT\\"}, {"QV_DPRINT", "LP"}};
  os.taken = {"OUT\\07030905.SPL"};
  os.host_paths["OUT\\07030905.SP1"] = "out/07030905.SP1";
  os.fail_writes_after = 0;
  run({});
  EXPECT_NE(os.errors.find("writing to out/07030905.SP1 failed"), std::string::npos) << os.errors;
}

TEST_F(SpoolCreation, AllTenTakenEndsTheRunWithTheSpoolMessage) {
  for (const std::string& n : names("L123456789")) os.taken.insert(n);
  EXPECT_EQ(run({"a.txt"}), qv::exit_output_failed);
  const std::string end = "Could not open the SPOOL..sorry!";
  ASSERT_GE(os.console.size(), end.size());
  EXPECT_EQ(os.console.substr(os.console.size() - end.size()), end);
  EXPECT_TRUE(os.created.empty());
  EXPECT_TRUE(os.handles.empty());
}

}  // namespace
