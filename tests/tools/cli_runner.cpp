#include "tools/cli_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace cli_testing {
namespace {

// A run that takes longer than this is hung (a lock never released, say); the child is killed so
// that the test fails instead of hanging the suite.
constexpr std::chrono::seconds kRunLimit{120};

// What the child may see of the test's own environment: enough to run at all and to keep the
// sanitizers' settings. Nothing that names a store or a registry.
constexpr const char* kPassedThrough[] = {"PATH", "HOME", "LANG", "LC_ALL", "TMPDIR",
                                          "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what).append(": ").append(std::strerror(errno)));
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    // Close-on-exec from the start: a child spawned meanwhile by another thread must not keep
    // this pipe's write end open.
    if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2");
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  void CloseWrite() {
    close(write);
    write = -1;
  }
};

// Reads both pipes until the child has closed them, or until the deadline.
bool Drain(Pipe& out, Pipe& err, CliResult& result) {
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) Fail("poll");
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[8192];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

CliRunner::CliRunner(std::filesystem::path registryFile) {
  environment_.push_back("CORVANE_REGISTRY=" + registryFile.string());
  for (const char* name : kPassedThrough)
    if (const char* value = std::getenv(name)) environment_.push_back(std::string(name).append("=").append(value));
}

CliResult CliRunner::Run(const std::vector<std::string>& args) const { return RunProgram(CORVANE_CLI, args); }

CliResult CliRunner::RunProgram(const std::string& path, const std::vector<std::string>& args,
                                const std::vector<std::string>& changes) const {
  std::vector<char*> argv;
  std::string program = path;
  argv.push_back(program.data());
  std::vector<std::string> argCopies = args;
  for (std::string& arg : argCopies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopies = environment_;
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('=') + 1);
    std::erase_if(envCopies, [&](const std::string& entry) { return entry.starts_with(name); });
    envCopies.push_back(change);
  }
  std::vector<char*> envp;
  for (std::string& entry : envCopies) envp.push_back(entry.data());
  envp.push_back(nullptr);

  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    errno = spawned;
    Fail(("posix_spawn " + program).c_str());
  }
  out.CloseWrite();
  err.CloseWrite();

  CliResult result;
  const bool finished = Drain(out, err, result);
  if (!finished) kill(child, SIGKILL);
  int wait = 0;
  while (waitpid(child, &wait, 0) < 0)
    if (errno != EINTR) Fail("waitpid");
  if (!finished) {
    result.err.append("\n[test: killed after ").append(std::to_string(kRunLimit.count())).append(" s]");
    result.status = 128 + SIGKILL;
  } else if (WIFEXITED(wait)) {
    result.status = WEXITSTATUS(wait);
  } else {
    result.status = 128 + WTERMSIG(wait);
  }
  return result;
}

std::string Describe(const std::vector<std::string>& args, const CliResult& result) {
  std::string text("corvane");
  for (const std::string& arg : args) text.append(" '").append(arg).append("'");
  text.append("\n  exit status ").append(std::to_string(result.status));
  text.append("\n  stdout: ").append(result.out).append("\n  stderr: ").append(result.err);
  return text;
}

}  // namespace cli_testing
