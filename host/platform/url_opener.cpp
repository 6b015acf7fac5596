#include "platform/url_opener.h"

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <unistd.h>

#include "core/url_pattern.h"

extern char** environ;

namespace quorvel {

std::optional<std::string> spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::string("nothing to start");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&files);
  posix_spawnattr_init(&attr);
  // The opener outlives nothing of ours and must not share our terminal or
  // be killed with our process group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &files, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::string(g_strerror(rc));

  // Reaped by the main loop so no zombie is left behind.
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return std::nullopt;
}

UrlOpener::UrlOpener(BridgeTransport& bridge) {
  bridge.add_service_command("open_url", [](const nlohmann::json& args) -> BridgeAnswer {
    auto read = read_open_url_args(args);
    if (auto* error = std::get_if<BridgeError>(&read)) return *error;
    const auto& request = std::get<OpenUrlArgs>(read);
    if (auto refused = check_open_url(default_open_scopes(), request.url, request.program)) return *refused;
    // No scope names a program, so an allowed URL always goes to the
    // default handler, as its one operand.
    if (auto error = spawn_detached({"xdg-open", request.url})) return BridgeError{*error};
    return nlohmann::json(nullptr);
  });
}

}  // namespace quorvel
