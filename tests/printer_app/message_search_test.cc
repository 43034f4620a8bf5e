// SPDX-License-Identifier: Apache-2.0
// Searches of one message from many threads at once find what is there,
// and writing a message leaves its search place where it was.
#include "printer_app/attributes/message_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"

namespace {

using qv::printer_app::message_searches;
using qv::printer_app::search_alone;

// Eight threads share one message and one message_searches. A library search keeps its place
// inside the message, so overlapping searches could disturb each other and return null or another
// attribute; each thread counts such results.
TEST(MessageSearch, ManyThreadsSearchingOneMessageFindWhatIsThere) {
  ipp_t* ipp = ippNew();
  // Each value equals the number in its name, so a wrong hit shows: the thread with t = 3 looks
  // for "option-6" and must read 6.
  for (int i = 0; i < 20; ++i)
    ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_INTEGER, ("option-" + std::to_string(i)).c_str(), i);
  message_searches searches;
  std::atomic<int> missed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const std::string name = "option-" + std::to_string(t * 2);
      for (int i = 0; i < 100000; ++i) {
        // IPP_TAG_ZERO matches a value of whatever type, so the name alone decides.
        ipp_attribute_t* a =
            search_alone(searches, ippFindAttribute, ipp, name.c_str(), IPP_TAG_ZERO);
        if (!a || ippGetInteger(a, 0) != t * 2) ++missed;
      }
    });
  }
  // The threads use the message, the searches and the counter by reference, so all must end before
  // the count is read and the message deleted.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(missed, 0);
  ippDelete(ipp);
}

TEST(MessageSearch, WritingAMessageLeavesItsSearchWhereItWas) {
  ipp_t* ipp = ippNew();
  ippSetOperation(ipp, IPP_OP_PRINT_JOB);
  ippSetRequestId(ipp, 42);
  ippAddString(ipp, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, "notes");
  ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 1);
  ippAddString(ipp, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr, "iso_a4_210x297mm");
  ippAddInteger(ipp, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 2);
  // Sets the search place at the first "copies", the second attribute; the write must come between
  // this and the find-next below.
  ASSERT_EQ(ippGetInteger(ippFindAttribute(ipp, "copies", IPP_TAG_INTEGER), 0), 1);

  qvtest::temp_dir dir;
  const std::string file = dir.file("job.ipp");
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(qv::printer_app::write_copy(fd, ipp, ippWriteFile), IPP_STATE_DATA);
  close(fd);
  // The search goes on from the first "copies" (ippWriteFile alone ends
  // with the place reset, and the search would start again).
  EXPECT_EQ(ippGetInteger(ippFindNextAttribute(ipp, "copies", IPP_TAG_INTEGER), 0), 2);

  // Reading back shows that the write began at the first attribute: starting from the search place
  // would have lost "job-name".
  ipp_t* back = ippNew();
  const int in = open(file.c_str(), O_RDONLY);
  ASSERT_EQ(ippReadFile(in, back), IPP_STATE_DATA);
  close(in);
  EXPECT_EQ(ippGetOperation(back), IPP_OP_PRINT_JOB);
  EXPECT_EQ(ippGetRequestId(back), 42);
  std::string written;
  // All attributes are in one group, so no nameless separator comes between them, whose null name
  // std::string could not take.
  for (ipp_attribute_t* a = ippFirstAttribute(back); a; a = ippNextAttribute(back)) {
    char value[64];
    ippAttributeString(a, value, sizeof value);
    written += std::string(ippGetName(a)) + "=" + value + ";";
  }
  EXPECT_EQ(written, "job-name=notes;copies=1;media=iso_a4_210x297mm;copies=2;");
  ippDelete(back);
  ippDelete(ipp);
}

}  // namespace
