// SPDX-License-Identifier: Apache-2.0
// Host file services against a real temporary directory: DOS names looked up
// as typed, then case-insensitively, spool-file creation, and the directory
// search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "datetime/dtg.h"
#include "platform/host_internal.h"
#include "run/outcome.h"
#include "support/host_env.h"
#include "support/run_binary.h"

namespace {

using qvtest::host;

class HostFiles : public ::testing::Test {
 protected:
  qvtest::temp_dir dir;
  qvtest::scoped_env tz{"TZ", "UTC"};

  // Each test sees its own directories listed afresh.
  void SetUp() override {
    qv::host::the_context().listings.clear();
    qv::host::the_context().lookup = {};
  }

  void make_dir(const std::string& name) { ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0); }
  void put(const std::string& name, const std::string& bytes) {
    qvtest::write_file(dir.file(name), bytes);
  }
  // The whole content read through the host, or "<fail>" when it will not open.
  std::string read_through_host(const std::string& name, const char* typed = nullptr) {
    const int h = host().open_read(host().ctx, name.c_str(), typed);
    if (h < 0) return "<fail>";
    std::string bytes;
    char buf[7];  // small, so that several reads are needed
    long got;
    while ((got = host().read(host().ctx, h, buf, sizeof buf)) > 0) bytes.append(buf, got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(host().close(host().ctx, h), 0);
    return bytes;
  }
  // create_new of `name`: the handle or answer, and the path it reports.
  int create(const std::string& name, std::string* path, size_t path_size = 200) {
    char buf[200] = "unchanged";
    const int h = host().create_new(host().ctx, name.c_str(), buf, path_size);
    *path = buf;
    if (h >= 0) {
      EXPECT_EQ(host().close(host().ctx, h), 0);
    }
    return h;
  }
};

TEST_F(HostFiles, EveryComponentMatchesIgnoringCaseAndBackslashSeparates) {
  make_dir("Sub");
  make_dir("Sub/deeper");
  put("Sub/deeper/notes.txt", std::string("line\r\n\0\x1a", 8));
  for (const char* name : {"/SUB/DEEPER/NOTES.TXT", "\\SUB\\DEEPER\\NOTES.TXT",
                           "/sub\\Deeper/Notes.Txt", "//SUB/./DEEPER//NOTES.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_through_host(dir.path + name), std::string("line\r\n\0\x1a", 8));
  }
}

// The typed spelling first, then the first name in byte order that matches
// ignoring case; a typed spelling that is not the same name is ignored. The
// directory search finds the same file as the opening.
TEST_F(HostFiles, TheTypedSpellingWinsThenTheFirstInByteOrder) {
  put("notes.txt", "lower");
  put("NOTES.TXT", "upper-case");
  put("Notes.txt", "mixed-case name");
  put("other", "other");
  const struct {
    const char* name;
    const char* typed;
    const char* content;
  } rows[] = {
      {"NOTES.TXT", "notes.txt", "lower"},
      {"NOTES.TXT", "Notes.txt", "mixed-case name"},
      {"NOTES.TXT", "NOTES.TXT", "upper-case"},
      {"NOTES.TXT", nullptr, "upper-case"},
      {"NOTES.TXT", "nOTES.TXT", "upper-case"},  // no such spelling: "NOTES.TXT" sorts first
      {"notes.TXT", nullptr, "upper-case"},
      {"NOTES.TXT", "other", "upper-case"},     // not the same name: ignored
      {"NOTES.TXT", "notes.tx", "upper-case"},  // cut short: ignored
      {"NOTES.TX", "notes.txt", "<fail>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " typed " + (row.typed ? row.typed : "(none)"));
    EXPECT_EQ(
        read_through_host(dir.file(row.name), row.typed ? dir.file(row.typed).c_str() : nullptr),
        row.content);
    qv::dir_entry entry{};
    const bool found = host().find_first(host().ctx, dir.file(row.name).c_str(),
                                         row.typed ? dir.file(row.typed).c_str() : nullptr, &entry);
    EXPECT_EQ(found, std::string(row.content) != "<fail>");
    if (found) {
      EXPECT_EQ(entry.size, static_cast<int64_t>(std::strlen(row.content)));
    }
  }
}

// Once a directory is listed, every lookup in it comes from the listing: it
// must still tell apart names that differ only by case, keep the byte-order
// rule, and learn the names of files this run creates.
TEST_F(HostFiles, TheListingOfADirectoryServesEveryLookupInIt) {
  put("a.txt", "a lower");
  put("A.txt", "a mixed");
  put("b.TXT", "b");
  put("ab", "ab");
  put("AB", "AB");
  make_dir("sub");
  make_dir("Sub");
  put("sub/x", "in sub");
  put("Sub/x", "in Sub");
  const struct {
    const char* name;
    const char* content;
  } rows[] = {
      {"A.TXT", "a mixed"}, {"a.TXT", "a mixed"}, {"B.TXT", "b"},      {"b.txt", "b"},
      {"aB", "AB"},         {"Ab", "AB"},         {"ab", "ab"},        {"C.TXT", "<fail>"},
      {"A.TXT", "a mixed"}, {"B.Txt", "b"},       {"A.TX", "<fail>"},  {"SUB/X", "in Sub"},
      {"sub/X", "in sub"},  {"sUB\\X", "in Sub"}, {"Sub/X", "in Sub"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_through_host(dir.file(row.name)), row.content);
  }
  std::string path;
  ASSERT_GE(create(dir.file("new.spl"), &path), 0);
  EXPECT_EQ(qvtest::read_file(dir.file("new.spl")), "");
  EXPECT_EQ(read_through_host(dir.file("NEW.SPL")), "") << "a file this run made is found";
  put("later", "made by another program");
  EXPECT_EQ(read_through_host(dir.file("later")), "made by another program")
      << "the exact spelling needs no listing";
}

TEST_F(HostFiles, OpeningToReadFailsForNothingADirectoryAndAnEmptyName) {
  make_dir("Folder");
  put("file", "x");
  const struct {
    std::string name;
    int reason;
  } rows[] = {
      {dir.file("MISSING"), ENOENT}, {dir.file("FOLDER"), EISDIR},
      {dir.file("FILE/"), ENOTDIR},  {dir.file("NOWHERE/FILE"), ENOENT},
      {std::string(), ENOENT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(host().open_read(host().ctx, row.name.c_str(), nullptr), -1);
    EXPECT_STREQ(host().last_error(host().ctx), std::strerror(row.reason));
  }
}

// A name already in use, under any case and whatever it is, is taken and
// left as it is; only a new file is ever created, 0600 whatever the umask,
// and its path is reported as the host resolved it.
TEST_F(HostFiles, CreatingMakesOnlyANewFileAndReportsItsPath) {
  make_dir("spool");
  put("spool/old.spl", "previous run's content");
  put("victim", "keep me");
  ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("spool/LINK.SPL").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("absent").c_str(), dir.file("spool/dangling.spl").c_str()), 0);
  ASSERT_EQ(mkfifo(dir.file("spool/fifo.spl").c_str(), 0666), 0);
  make_dir("spool/folder.spl");
  const struct {
    std::string name;
    int answer;  // 0 for a handle
    std::string path;
  } rows[] = {
      {dir.file("SPOOL\\12221621.SPL"), 0, dir.file("spool/12221621.SPL")},
      {dir.file("spool/12221621.spl"), qv::name_taken, "unchanged"},  // the one just made
      {dir.file("SPOOL/OLD.SPL"), qv::name_taken, "unchanged"},
      {dir.file("spool/LINK.SPL"), qv::name_taken, "unchanged"},
      {dir.file("SPOOL/DANGLING.SPL"), qv::name_taken, "unchanged"},
      {dir.file("spool/FIFO.SPL"), qv::name_taken, "unchanged"},
      {dir.file("spool/FOLDER.SPL"), qv::name_taken, "unchanged"},
      {dir.file("NOWHERE/12221621.SPL"), -1, "unchanged"},
      {"", -1, "unchanged"},
  };
  const mode_t mask = umask(0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string path;
    const int h = create(row.name, &path);
    EXPECT_EQ(h >= 0 ? 0 : h, row.answer);
    EXPECT_EQ(path, row.path);
  }
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(dir.file("spool/12221621.SPL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(qvtest::read_file(dir.file("spool/old.spl")), "previous run's content");
  EXPECT_EQ(qvtest::read_file(dir.file("victim")), "keep me");
  EXPECT_NE(access(dir.file("absent").c_str(), F_OK), 0);
}

TEST_F(HostFiles, CreatingRefusesAPathLongerThanItsRoomAndMakesNothing) {
  const std::string name = dir.file("12221621.SPL");
  std::string path;
  EXPECT_EQ(create(name, &path, name.size()), -1);
  EXPECT_EQ(path, "unchanged");
  EXPECT_NE(access(name.c_str(), F_OK), 0);
  EXPECT_GE(create(name, &path, name.size() + 1), 0);
  EXPECT_EQ(path, name);
}

// A user who may pass through a directory but not list it (mode 0711) still
// prints a file there named as it is spelt; a name that needs the listing
// is not found.
TEST_F(HostFiles, AFileInADirectoryThatCannotBeListedIsFoundAsTyped) {
  const std::string why = qvtest::other_user_unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  make_dir("locked");
  put("locked/notes.txt", "hello\n");
  ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);
  ASSERT_EQ(chmod(dir.file("locked").c_str(), 0711), 0);
  ASSERT_EQ(chmod(dir.file("locked/notes.txt").c_str(), 0644), 0);
  const struct {
    const char* typed;
    const char* console;
  } rows[] = {
      {"locked/notes.txt", "Opened for printing        6 bytes"},
      {"locked\\notes.txt", "Opened for printing        6 bytes"},
      {"locked/NOTES.TXT", "Could not open for printing"},
      {"LOCKED/notes.txt", "Could not open for printing"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    qvtest::run_options o;
    o.args = {row.typed};
    o.env = {"QV_PRN=/dev/null", "TZ=UTC"};
    o.cwd = dir.path;
    o.hang_guard_ms = 10000;
    const qvtest::run_result r = qvtest::run_program(qvtest::as_other_user(o));
    const bool opened = std::string(row.console).rfind("Opened", 0) == 0;
    EXPECT_EQ(r.exit_code, opened ? 0 : qv::exit_input_failed) << r.err;
    EXPECT_NE(r.out.find(row.console), std::string::npos) << r.out << r.err;
  }
}

TEST_F(HostFiles, AFailedWriteKeepsTheSystemReason) {
  signal(SIGPIPE, SIG_IGN);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ::close(p[0]);
  EXPECT_EQ(host().write(host().ctx, p[1], "data", 4), -1);
  EXPECT_STREQ(host().last_error(host().ctx), std::strerror(EPIPE));
  ::close(p[1]);
}

TEST_F(HostFiles, TheSearchGivesSizeAndLocalStampOfARegularFile) {
  put("big.txt", "");
  ASSERT_EQ(truncate(dir.file("big.txt").c_str(), int64_t{5} << 30), 0);  // sparse 5 GiB
  // 2026-12-22 16:21:05 UTC
  const timespec times[2] = {{1797956465, 0}, {1797956465, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file("big.txt").c_str(), times, 0), 0);
  qv::dir_entry entry{};
  ASSERT_TRUE(host().find_first(host().ctx, dir.file("BIG.TXT").c_str(), nullptr, &entry));
  EXPECT_EQ(entry.size, int64_t{5} << 30);
  EXPECT_EQ(entry.time_word, 0x82A2);
  EXPECT_EQ(entry.date_word, 0x5D96);

  qvtest::scoped_env tokyo("TZ", "JST-9");  // 23-12-2026 01:21:05
  ASSERT_TRUE(host().find_first(host().ctx, dir.file("BIG.TXT").c_str(), nullptr, &entry));
  EXPECT_EQ(entry.time_word, 1 << 11 | 21 << 5 | 2);
  EXPECT_EQ(entry.date_word, 46 << 9 | 12 << 5 | 23);
}

TEST_F(HostFiles, TheSearchFindsNoDirectoryDeviceOrFifo) {
  make_dir("folder");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  for (const std::string& name : {dir.file("FOLDER"), dir.file("FIFO"), std::string("/dev/null"),
                                  dir.file("MISSING"), std::string()}) {
    SCOPED_TRACE(name);
    qv::dir_entry entry{};
    EXPECT_FALSE(host().find_first(host().ctx, name.c_str(), nullptr, &entry));
  }
}

TEST(HostStamp, PacksLocalTimeAndClampsYearsOutsideTheStampRange) {
  const struct {
    qv::clock_reading t;
    uint16_t time_word, date_word;
  } rows[] = {
      {{2026, 12, 22, 16, 21, 5}, 0x82A2, 0x5D96},  // odd seconds round down
      {{2000, 2, 29, 12, 0, 1}, 0x6000, 0x285D},    {{1980, 1, 1, 0, 0, 0}, 0x0000, 0x0021},
      {{1979, 12, 31, 23, 59, 59}, 0x0000, 0x0021}, {{1970, 1, 1, 0, 0, 0}, 0x0000, 0x0021},
      {{2107, 12, 31, 23, 59, 59}, 0xBF7D, 0xFF9F}, {{2108, 1, 1, 0, 0, 0}, 0xBF7D, 0xFF9F},
      {{2400, 6, 15, 12, 30, 30}, 0xBF7D, 0xFF9F},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.t.year << "-" << row.t.month << "-" << row.t.day << " "
                                    << row.t.hour << ":" << row.t.minute << ":" << row.t.second);
    const qv::file_stamp stamp = qv::pack_file_stamp(row.t);
    EXPECT_EQ(stamp.time_word, row.time_word);
    EXPECT_EQ(stamp.date_word, row.date_word);
  }
}

TEST(HostClock, AFixedMomentReadsInLocalTime) {
  qvtest::scoped_env epoch("SOURCE_DATE_EPOCH", "1797956465");
  const struct {
    const char* tz;
    qv::clock_reading expected;
  } rows[] = {
      {"UTC", {2026, 12, 22, 16, 21, 5}},
      {"EST5", {2026, 12, 22, 11, 21, 5}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tz);
    qvtest::scoped_env tz("TZ", row.tz);
    qv::clock_reading now{};
    host().read_clock(host().ctx, &now);
    EXPECT_EQ(now.year, row.expected.year);
    EXPECT_EQ(now.month, row.expected.month);
    EXPECT_EQ(now.day, row.expected.day);
    EXPECT_EQ(now.hour, row.expected.hour);
    EXPECT_EQ(now.minute, row.expected.minute);
    EXPECT_EQ(now.second, row.expected.second);
  }
}

}  // namespace
