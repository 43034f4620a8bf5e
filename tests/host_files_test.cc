// Host file services against a real temporary directory: DOS names looked up
// case-insensitively, spool-file creation, and the directory search.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host_internal.h"
#include "support/host_env.h"
#include "support/run_binary.h"

namespace {

using qvtest::host;

class host_files : public ::testing::Test {
 protected:
  qvtest::temp_dir dir;
  qvtest::scoped_env tz{"TZ", "UTC"};

  void make_dir(const std::string& name) { ASSERT_EQ(mkdir(dir.file(name).c_str(), 0755), 0); }
  void put(const std::string& name, const std::string& bytes) {
    qvtest::write_file(dir.file(name), bytes);
  }
  // The whole content read through the host, or "<fail>" when it will not open.
  std::string read_through_host(const std::string& name) {
    const int h = host().open_read(host().ctx, name.c_str());
    if (h < 0) return "<fail>";
    std::string bytes;
    char buf[7];  // small, so that several reads are needed
    long got;
    while ((got = host().read(host().ctx, h, buf, sizeof buf)) > 0) bytes.append(buf, got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(host().close(host().ctx, h), 0);
    return bytes;
  }
};

TEST_F(host_files, every_component_matches_ignoring_case_and_backslash_separates) {
  make_dir("Sub");
  make_dir("Sub/deeper");
  put("Sub/deeper/notes.txt", std::string("line\r\n\0\x1a", 8));
  for (const char* name : {"/SUB/DEEPER/NOTES.TXT", "\\SUB\\DEEPER\\NOTES.TXT",
                           "/sub\\Deeper/Notes.Txt", "//SUB/./DEEPER//NOTES.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read_through_host(dir.path + name), std::string("line\r\n\0\x1a", 8));
  }
}

TEST_F(host_files, an_exact_match_wins_then_the_first_in_byte_order) {
  put("notes.txt", "lower");
  put("NOTES.TXT", "upper");
  put("Notes.txt", "mixed");
  const struct {
    const char* name;
    const char* content;
  } rows[] = {
      {"notes.txt", "lower"},
      {"NOTES.TXT", "upper"},
      {"Notes.txt", "mixed"},
      {"NOTES.txt", "upper"},  // no exact match: "NOTES.TXT" sorts first
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_through_host(dir.file(row.name)), row.content);
  }
}

TEST_F(host_files, opening_to_read_fails_for_nothing_a_directory_and_an_empty_name) {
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
    EXPECT_EQ(host().open_read(host().ctx, row.name.c_str()), -1);
    EXPECT_STREQ(host().last_error(host().ctx), std::strerror(row.reason));
  }
}

TEST_F(host_files, creating_reuses_a_file_matched_ignoring_case_or_creates_it_as_named) {
  make_dir("spool");
  put("spool/old.spl", "previous run's much longer content");
  const int reused = host().create_write(host().ctx, dir.file("SPOOL\\OLD.SPL").c_str());
  ASSERT_GE(reused, 0);
  EXPECT_EQ(host().write(host().ctx, reused, "new", 3), 3);
  EXPECT_EQ(host().close(host().ctx, reused), 0);
  EXPECT_EQ(qvtest::read_file(dir.file("spool/old.spl")), "new");
  EXPECT_NE(access(dir.file("spool/OLD.SPL").c_str(), F_OK), 0);

  const mode_t mask = umask(022);
  const int created = host().create_write(host().ctx, dir.file("SPOOL/12221621.SPL").c_str());
  umask(mask);
  ASSERT_GE(created, 0);
  EXPECT_EQ(host().close(host().ctx, created), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.file("spool/12221621.SPL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(host_files, creating_refuses_a_planted_link_and_leaves_its_target_alone) {
  put("victim", "keep me");
  ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("LINK.SPL").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("other.spl").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("absent").c_str(), dir.file("DANGLING.SPL").c_str()), 0);
  for (const char* name : {"LINK.SPL", "OTHER.SPL", "DANGLING.SPL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(host().create_write(host().ctx, dir.file(name).c_str()), -1);
  }
  EXPECT_EQ(qvtest::read_file(dir.file("victim")), "keep me");
  EXPECT_NE(access(dir.file("absent").c_str(), F_OK), 0);
}

TEST_F(host_files, a_failed_write_keeps_the_system_reason) {
  signal(SIGPIPE, SIG_IGN);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ::close(p[0]);
  EXPECT_EQ(host().write(host().ctx, p[1], "data", 4), -1);
  EXPECT_STREQ(host().last_error(host().ctx), std::strerror(EPIPE));
  ::close(p[1]);
}

TEST_F(host_files, the_search_gives_size_and_local_stamp_of_a_regular_file) {
  put("big.txt", "");
  ASSERT_EQ(truncate(dir.file("big.txt").c_str(), int64_t{5} << 30), 0);  // sparse 5 GiB
  // 2026-12-22 16:21:05 UTC
  const timespec times[2] = {{1797956465, 0}, {1797956465, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file("big.txt").c_str(), times, 0), 0);
  qv::dir_entry entry{};
  ASSERT_TRUE(host().find_first(host().ctx, dir.file("BIG.TXT").c_str(), &entry));
  EXPECT_EQ(entry.size, int64_t{5} << 30);
  EXPECT_EQ(entry.time_word, 0x82A2);
  EXPECT_EQ(entry.date_word, 0x5D96);

  qvtest::scoped_env tokyo("TZ", "JST-9");  // 23-12-2026 01:21:05
  ASSERT_TRUE(host().find_first(host().ctx, dir.file("BIG.TXT").c_str(), &entry));
  EXPECT_EQ(entry.time_word, 1 << 11 | 21 << 5 | 2);
  EXPECT_EQ(entry.date_word, 46 << 9 | 12 << 5 | 23);
}

TEST_F(host_files, the_search_finds_no_directory_device_or_fifo) {
  make_dir("folder");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  for (const std::string& name : {dir.file("FOLDER"), dir.file("FIFO"), std::string("/dev/null"),
                                  dir.file("MISSING"), std::string()}) {
    SCOPED_TRACE(name);
    qv::dir_entry entry{};
    EXPECT_FALSE(host().find_first(host().ctx, name.c_str(), &entry));
  }
}

TEST(host_stamp, packs_local_time_and_clamps_years_outside_the_stamp_range) {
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
    qv::dir_entry entry{};
    qv::host::pack_stamp(row.t, &entry);
    EXPECT_EQ(entry.time_word, row.time_word);
    EXPECT_EQ(entry.date_word, row.date_word);
  }
}

TEST(host_clock, a_fixed_moment_reads_in_local_time) {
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
