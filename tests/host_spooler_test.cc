// SPDX-License-Identifier: Apache-2.0
// The spooler's view as interrupt vectors and memory: the command tail named
// after the default destination's device, and where it can be read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host_internal.h"

namespace {

using qv::host::spooler_view;

// The tail area starts with a count byte and the text follows it, hence the skip of one. The count
// alone bounds the string, so the carriage return behind the text is not part of the result.
std::string tail_text(const spooler_view& view) {
  return std::string(reinterpret_cast<const char*>(view.tail_area) + 1, view.tail_area[0]);
}

TEST(HostSpoolerView, TheTailNamesTheDeviceOfTheDestination) {
  // The scheme has to match as a whole and in either letter case: "PARALLEL:" gives LPT1, while
  // "parallelport:" falls back to PRN, as does an empty address.
  const struct {
    const char* uri;
    const char* tail;
  } rows[] = {
      {"parallel:/dev/lp0", " /D:LPT1"},
      {"PARALLEL:/dev/lp1", " /D:LPT1"},
      {"serial:/dev/ttyS0?baud=9600", " /D:COM1"},
      {"usb://HP/LaserJet%204?serial=X", " /D:PRN"},
      {"socket://192.0.2.7:9100", " /D:PRN"},
      {"parallelport:/dev/lp0", " /D:PRN"},
      {"", " /D:PRN"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.uri);
    spooler_view view;
    qv::host::describe_device(row.uri, &view);
    EXPECT_TRUE(view.ready);
    EXPECT_EQ(tail_text(view), row.tail);
    const size_t n = view.tail_area[0];
    EXPECT_EQ(view.tail_area[1 + n], '\r');
    // For " /D:LPT1" the count is 8, the carriage return sits at index 9, and everything from
    // index 10 on must be zero.
    for (size_t i = n + 2; i < qv::host::tail_area_size; ++i) EXPECT_EQ(view.tail_area[i], 0);
  }
}

TEST(HostSpoolerView, AReadySpoolerSharesOneLowSegmentAndShowsItsTail) {
  spooler_view view;
  qv::host::describe_device("parallel:/dev/lp0", &view);
  const uint16_t segment = qv::host::view_segment(view, 0x28);
  EXPECT_EQ(qv::host::view_segment(view, 0x2F), segment);
  EXPECT_LE(segment, 0x3000);

  uint8_t area[30];
  qv::host::view_read(view, segment - 0x10, 0x0080, area, sizeof area);
  EXPECT_EQ(std::memcmp(area, "\x08 /D:LPT1\r", 10), 0);
  uint8_t shifted[30];
  // Starting one byte lower puts a zero first and moves the tail up by one, so only 29 of its 30
  // bytes can be compared.
  qv::host::view_read(view, segment - 0x10, 0x007F, shifted, sizeof shifted);
  EXPECT_EQ(shifted[0], 0);
  EXPECT_EQ(std::memcmp(shifted + 1, area, 29), 0);
  uint8_t same_place[30];
  // A segment counts 16 bytes: 0x18 segments down plus 0x0100 and 0x10 down plus 0x0080 both land
  // 0x80 bytes below the segment's start.
  qv::host::view_read(view, segment - 0x18, 0x0100, same_place, sizeof same_place);
  EXPECT_EQ(std::memcmp(same_place, area, 30), 0);
  uint8_t elsewhere[30];
  qv::host::view_read(view, segment, 0x0080, elsewhere, sizeof elsewhere);
  EXPECT_EQ(std::memcmp(elsewhere, std::string(30, '\0').data(), 30), 0);
}

TEST(HostSpoolerView, WithoutADestinationTheVectorsDifferAndMemoryIsEmpty) {
  const spooler_view view;
  EXPECT_NE(qv::host::view_segment(view, 0x28), qv::host::view_segment(view, 0x2F));
  uint8_t area[30];
  // The filler shows that the read really writes zeros instead of leaving the buffer alone.
  std::memset(area, 0xEE, sizeof area);
  qv::host::view_read(view, qv::host::spooler_psp, 0x0080, area, sizeof area);
  EXPECT_EQ(std::memcmp(area, std::string(30, '\0').data(), 30), 0);
}

}  // namespace
