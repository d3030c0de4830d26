/*
 * Runs the server as a child with its stdout and stderr on pipes, and collects its output and exit
 * status. The constructor spawns it and reads stdout up to the first newline, which gives the URL
 * and port; Stop signals it, drains both pipes and reaps it. child_ above 0 means a process still
 * has to be reaped, and Stop and the destructor both go by it.
 */
#include "tools/serve_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace cli_testing {
namespace {

// A server that has not printed its URL by then is hung; the test fails instead of waiting.
constexpr std::chrono::seconds kStartLimit{30};

// Reads what fd holds until it closes or the deadline passes; stops early at a newline when
// asked to.
void ReadUntil(int fd, std::string& sink, std::chrono::steady_clock::time_point deadline, bool lineOnly) {
  while (!(lineOnly && sink.find('\n') != std::string::npos)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd ready{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the loop head, where the deadline decides. A
    // closed pipe makes poll report ready, and read then returns 0.
    if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    sink.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  std::vector<std::string> argStrings = {CORVANE_CLI, "serve"};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv and envp point into these strings, so both string vectors must stay unchanged until
  // posix_spawn has returned.
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environment;
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The pipe ends are close-on-exec, but the copies made as descriptors 1 and 2 are not, so the
  // child keeps just those.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, argStrings[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends, or the reads would never see end of file after the
  // child exits.
  close(outPipe[1]);
  close(errPipe[1]);
  out_ = outPipe[0];
  err_ = errPipe[0];
  if (spawned != 0) return;
  child_ = child;

  ReadUntil(out_, pending_, std::chrono::steady_clock::now() + kStartLimit, true);
  const size_t newline = pending_.find('\n');
  // No full line came, so url_ stays empty and port_ 0, while child_ is kept for Stop or the
  // destructor to reap.
  if (newline == std::string::npos) return;
  url_ = pending_.substr(0, newline);
  pending_.erase(0, newline + 1);
  // http://HOST:PORT/...
  const size_t colon = url_.find(':', 7);
  if (colon != std::string::npos) port_ = std::atoi(url_.c_str() + colon + 1);
}

ServeProcess::Ending ServeProcess::Stop(int signal) {
  Ending ending;
  if (child_ > 0) {
    kill(child_, signal);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Reading the URL line may have taken later output along with it; that comes first.
    ending.out = pending_;
    ReadUntil(out_, ending.out, deadline, false);
    ReadUntil(err_, ending.err, deadline, false);
    int status = 0;
    if (waitpid(child_, &status, 0) == child_)
      ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    child_ = -1;
  } else if (err_ >= 0) {
    // With no child left to signal, only stderr is read, and the status stays -1.
    ReadUntil(err_, ending.err, std::chrono::steady_clock::now() + kStartLimit, false);
  }
  return ending;
}

ServeProcess::~ServeProcess() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

}  // namespace cli_testing
