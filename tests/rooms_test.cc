// SPDX-License-Identifier: Apache-2.0
// The folders of src are rooms, each including only rooms below it: the
// include graph between them has no cycle, and the logic's lower rooms
// never reach up into the program's run. The printer application's
// folders are rooms of the same kind inside it, with PAPPL's mends on top.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Room -> the rooms its files include, each with one file that does.
using include_graph = std::map<std::string, std::map<std::string, std::string>>;

// The rooms of the folder `src / within` (within empty: src itself), whose
// files include each other's as "within/room/file.h"; a file directly in
// the folder is in no room.
include_graph folder_includes(const fs::path& src, const std::string& within = "") {
  include_graph g;
  const std::string prefix = within.empty() ? "" : within + "/";
  const std::regex include("^\\s*#\\s*include\\s+\"" + prefix + "([a-z_]+)/[^\"]+\"");
  const fs::path root = src / within;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cc" && ext != ".inc")) continue;
    const std::string file = fs::relative(entry.path(), root).string();
    if (file.find('/') == std::string::npos) continue;
    const std::string room = file.substr(0, file.find('/'));
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = m[1];
      if (to != room && fs::is_directory(root / to)) g[room].emplace(to, file);
    }
  }
  return g;
}

// A path of rooms that leads from `room` back to a room on `path`, or empty.
std::vector<std::string> cycle_from(const include_graph& g, const std::string& room,
                                    std::vector<std::string>& path, std::set<std::string>& done) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == room) {
      std::vector<std::string> cycle(path.begin() + static_cast<long>(i), path.end());
      cycle.push_back(room);
      return cycle;
    }
  }
  if (done.count(room)) return {};
  path.push_back(room);
  if (auto it = g.find(room); it != g.end()) {
    for (const auto& [to, file] : it->second) {
      std::vector<std::string> cycle = cycle_from(g, to, path, done);
      if (!cycle.empty()) return cycle;
    }
  }
  path.pop_back();
  done.insert(room);
  return {};
}

TEST(Rooms, NoTwoFoldersIncludeEachOtherEvenByWayOfOthers) {
  for (const char* within : {"", "printer_app"}) {
    SCOPED_TRACE(std::string("the rooms of src/") + within);
    const include_graph g = folder_includes(fs::path(QV_SOURCE_DIR) / "src", within);
    ASSERT_FALSE(g.empty());
    std::set<std::string> done;
    for (const auto& [room, targets] : g) {
      std::vector<std::string> path;
      const std::vector<std::string> cycle = cycle_from(g, room, path, done);
      std::string text;
      for (const std::string& r : cycle) text += (text.empty() ? "" : " -> ") + r;
      ASSERT_TRUE(cycle.empty()) << "the rooms include each other: " << text;
    }
  }
}

// PAPPL's mends use the application's parts, never the reverse: no other
// room of the application includes them (the program's main does, to
// check them at start).
TEST(Rooms, NoPartOfTheApplicationIncludesPapplsMends) {
  const include_graph g = folder_includes(fs::path(QV_SOURCE_DIR) / "src", "printer_app");
  ASSERT_TRUE(g.count("pappl_mends")) << "the mends include the parts they use";
  for (const auto& [room, targets] : g) {
    const auto it = targets.find("pappl_mends");
    EXPECT_TRUE(room == "pappl_mends" || it == targets.end())
        << it->second << " includes pappl_mends/";
  }
}

TEST(Rooms, TheLowerRoomsNeverIncludeTheRun) {
  const include_graph g = folder_includes(fs::path(QV_SOURCE_DIR) / "src");
  for (const char* lower :
       {"base", "datetime", "platform", "printer", "spool", "pages", "raster"}) {
    SCOPED_TRACE(lower);
    const auto it = g.find(lower);
    if (it == g.end()) continue;
    for (const char* upper : {"run", "job", "cups", "printer_app", "preview"}) {
      const auto up = it->second.find(upper);
      EXPECT_TRUE(up == it->second.end()) << up->second << " includes " << upper << "/";
    }
  }
  EXPECT_TRUE(g.find("base") == g.end()) << "base includes nothing of the program";
  EXPECT_TRUE(g.find("raster") == g.end())
      << "the raster stream reader includes nothing of the program";
}

}  // namespace
