// Runs the corvane executable as a user would: a child process with an environment of the test's
// choosing (never the caller's CORVANE_REGISTRY or CORVANEDEFAULT), no shell in between, and its
// stdout, stderr and exit status handed back whole.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cli_testing {

struct CliResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status; 128 + the signal when a signal ended the child
};

class CliRunner {
 public:
  // Every run works on this registry file.
  explicit CliRunner(std::filesystem::path registryFile);

  // Runs `corvane args...`. Safe to call from several threads at once.
  CliResult Run(const std::vector<std::string>& args) const;
  // Runs another program (by its path) with the same environment, where each NAME=VALUE of
  // changes replaces or adds that variable.
  CliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& changes = {}) const;
  // NAME=VALUE, each variable every run gets.
  const std::vector<std::string>& environment() const { return environment_; }

 private:
  std::vector<std::string> environment_;
};

// Readable form of a run for failure messages.
std::string Describe(const std::vector<std::string>& args, const CliResult& result);

}  // namespace cli_testing
