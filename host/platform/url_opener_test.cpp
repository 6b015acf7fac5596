/*
 * Tests spawn_detached. A failed start must return the same text g_strerror gives for the expected
 * errno. A started shell must report a session id other than ours and /dev/null as its standard
 * output. The second test polls for a result file and pumps the main context so the child is
 * reaped.
 */
#include "platform/url_opener.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace quorvel {
namespace {

TEST(SpawnDetached, ReportsTheSystemsErrorWhenNothingStarts) {
  const struct {
    std::vector<std::string> argv;
    std::string error;
  } cases[] = {
      {{"/nonexistent/quorvel-opener", "https://example.com/"}, g_strerror(ENOENT)},
      {{"quorvel-no-such-program-in-path"}, g_strerror(ENOENT)},
      {{"/"}, g_strerror(EACCES)},  // a directory cannot be run
      {{}, "nothing to start"},
  };
  for (const auto& c : cases) {
    const auto error = spawn_detached(c.argv);
    ASSERT_TRUE(error.has_value()) << (c.argv.empty() ? "(empty)" : c.argv[0]);
    EXPECT_EQ(*error, c.error);
  }
}

TEST(SpawnDetached, StartsInItsOwnSessionWithoutOurStreams) {
  g_autofree char* dir = g_dir_make_tmp("quorvel-spawn-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  const std::string out = std::string(dir) + "/out";
  // The child reports its session id and where its standard output goes.
  const std::string script =
      "echo \"$(cut -d' ' -f6 /proc/$$/stat) $(readlink /proc/$$/fd/1)\" > '" + out + ".tmp' && mv '" + out +
      ".tmp' '" + out + "'";
  // The script writes a .tmp file and then renames it, so the polling loop never reads a
  // half-written line.
  ASSERT_FALSE(spawn_detached({"/bin/sh", "-c", script}).has_value());

  std::string line;
  // Polls up to 200 times at 10 ms, about two seconds, until the file holds a line.
  for (int i = 0; i < 200 && line.empty(); ++i) {
    // Iterating the main context also reaps the child.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10'000);
    std::ifstream file(out);
    std::getline(file, line);
  }
  ASSERT_FALSE(line.empty());
  const auto space = line.find(' ');
  EXPECT_NE(std::stol(line.substr(0, space)), static_cast<long>(getsid(0)));
  EXPECT_EQ(line.substr(space + 1), "/dev/null");
  std::remove(out.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace quorvel
