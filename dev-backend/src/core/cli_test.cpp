/*
 * Exercises parse_command_line through a synthesized argv, the listen-address helpers directly,
 * and the built binary as a child process. Tests that depend on the secret clear
 * QUORVEL_DEV_JWT_SECRET first, because a value left in the environment would replace the secret
 * being checked.
 */
#include "core/cli.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/listen_address.hpp"

namespace quorvel::devbackend {
namespace {

// Prepends a program name so the given args become argv[1] onward.
std::optional<int> parse(std::vector<const char*> args, Config& config) {
  args.insert(args.begin(), "quorvel-dev-backend");
  return parse_command_line(static_cast<int>(args.size()), args.data(), config);
}

TEST(CommandLine, DefaultsAndFlags) {
  unsetenv("QUORVEL_DEV_JWT_SECRET");
  Config config;
  ASSERT_FALSE(parse({}, config));
  EXPECT_EQ(config.listen_host, "127.0.0.1");
  EXPECT_EQ(config.listen_port, 54321);
  EXPECT_TRUE(config.autoconfirm);
  EXPECT_FALSE(config.dev_endpoints);
  EXPECT_EQ(config.jwt_secret, kDevelopmentJwtSecret);
  EXPECT_FALSE(config.db_path.empty());

  Config c2;
  // [::1]:0 must come back as host ::1 without brackets and port 0; --refresh-reuse-window 0 sits
  // at the bottom of its allowed range.
  ASSERT_FALSE(parse({"--listen", "[::1]:0", "--no-autoconfirm", "--dev-endpoints", "--seed", "demo", "--db",
                      ":memory:", "--token-lifetime", "60", "--refresh-reuse-window", "0"},
                     c2));
  EXPECT_EQ(c2.listen_host, "::1");
  EXPECT_EQ(c2.listen_port, 0);
  EXPECT_FALSE(c2.autoconfirm);
  EXPECT_TRUE(c2.dev_endpoints);
  EXPECT_EQ(c2.seed, "demo");
  EXPECT_EQ(c2.token_lifetime_seconds, 60);
  EXPECT_EQ(c2.refresh_reuse_window_seconds, 0);
}

TEST(CommandLine, RefusesUnsafeOrMalformedSettings) {
  unsetenv("QUORVEL_DEV_JWT_SECRET");
  // The entries fail at different stages: CLI11 rejects the bad seed, the zero lifetime and the
  // unknown flag; parse_listen_address rejects the missing port and 70000; the secret file cannot
  // be read; the loopback checks reject the rest.
  const std::vector<std::vector<const char*>> refused = {
      {"--listen", "0.0.0.0:54321"},
      {"--listen", "192.168.1.5:80"},
      {"--listen", "0.0.0.0:1", "--allow-non-loopback", "--dev-endpoints"},
      {"--listen", "127.0.0.1"},
      {"--listen", "127.0.0.1:70000"},
      {"--seed", "everything"},
      {"--token-lifetime", "0"},
      {"--jwt-secret-file", "/nonexistent/secret"},
      {"--no-such-flag"},
  };
  for (const auto& args : refused) {
    Config config;
    auto exit_code = parse(args, config);
    ASSERT_TRUE(exit_code.has_value()) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(*exit_code, 0);
  }
  Config allowed;
  // The same wildcard address passes once --allow-non-loopback is given and --dev-endpoints is
  // absent.
  EXPECT_FALSE(parse({"--listen", "0.0.0.0:0", "--allow-non-loopback"}, allowed));
}

TEST(CommandLine, SecretComesFromFileThenEnvironment) {
  char path[] = "/tmp/quorvel-secret-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string secret = "file-secret-file-secret-file-secret-0001";
  // The file gets a trailing newline, which read_secret_file strips, so the expected secret is the
  // text without it.
  ASSERT_EQ(write(fd, (secret + "\n").data(), secret.size() + 1), static_cast<ssize_t>(secret.size() + 1));
  close(fd);
  setenv("QUORVEL_DEV_JWT_SECRET", "env-secret-env-secret-env-secret-env-0001", 1);
  Config from_file;
  // The environment variable is set as well, so this also shows the file takes precedence.
  ASSERT_FALSE(parse({"--jwt-secret-file", path}, from_file));
  EXPECT_EQ(from_file.jwt_secret, secret);
  Config from_env;
  ASSERT_FALSE(parse({}, from_env));
  EXPECT_EQ(from_env.jwt_secret, "env-secret-env-secret-env-secret-env-0001");
  setenv("QUORVEL_DEV_JWT_SECRET", "short", 1);
  Config too_short;
  EXPECT_TRUE(parse({}, too_short).has_value());
  unsetenv("QUORVEL_DEV_JWT_SECRET");
  std::remove(path);
}

TEST(ListenAddress, ParsesAndClassifies) {
  EXPECT_EQ(parse_listen_address("127.0.0.1:0")->port, 0);
  EXPECT_EQ(parse_listen_address("[::1]:8080")->host, "::1");
  // ::1:80 fails because an unbracketed host may not contain a colon, [::1]80 because ] must be
  // followed by a colon, and h:1x because the port must be all digits.
  for (const char* bad : {"", "127.0.0.1", ":80", "::1:80", "[::1]80", "h:-1", "h:1x"}) {
    EXPECT_FALSE(parse_listen_address(bad)) << bad;
  }
  for (const char* host : {"127.0.0.1", "127.8.9.1", "::1", "localhost"}) EXPECT_TRUE(is_loopback_host(host)) << host;
  for (const char* host : {"0.0.0.0", "::", "10.0.0.1", "localhost.evil.io", "128.0.0.1"}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
}

// Returns the child's standard output, or empty when popen fails; the exit status is ignored.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  pclose(pipe);
  return out;
}

TEST(Executable, HelpDocumentsEveryFlagAndAnonKeyIsPrinted) {
  const std::string bin = QUORVEL_DEV_BACKEND_BIN;
  const std::string help = run(bin + " --help");
  for (const char* flag : {"--listen", "--port-file", "--db", "--jwt-secret-file", "QUORVEL_DEV_JWT_SECRET",
                           "--token-lifetime", "--refresh-reuse-window", "--autoconfirm", "--no-autoconfirm",
                           "--dev-endpoints", "--seed", "--print-anon-key", "--allow-non-loopback",
                           "--redirect-allow", "--max-body-bytes", "--log-level"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
  // env -u removes the variable so the built-in secret is used; equal output on two runs, two dots
  // (three token segments) and a different key for another secret show the key depends on the
  // secret.
  const std::string key = run("env -u QUORVEL_DEV_JWT_SECRET " + bin + " --print-anon-key");
  EXPECT_EQ(key, run("env -u QUORVEL_DEV_JWT_SECRET " + bin + " --print-anon-key"));
  EXPECT_EQ(std::count(key.begin(), key.end(), '.'), 2);
  EXPECT_NE(key, run("QUORVEL_DEV_JWT_SECRET=another-secret-another-secret-another-1 " + bin + " --print-anon-key"));
}

}  // namespace
}  // namespace quorvel::devbackend
