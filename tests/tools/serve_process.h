// `corvane serve` as a child process of the test, on a port of its own choosing: started with
// the test's environment, its printed URL read, stopped with SIGTERM.
#pragma once

#include <string>
#include <vector>

namespace cli_testing {

class ServeProcess {
 public:
  // Runs `corvane serve args...` with environment (NAME=VALUE each) and waits for its URL line.
  // url() is empty when the server ended (or said nothing) instead; then stop() tells why.
  ServeProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment);
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  const std::string& url() const { return url_; }
  int port() const { return port_; }

  struct Ending {
    int status = -1;  // the exit status; 128 + the signal when a signal ended it
    std::string out;  // everything after the URL line
    std::string err;
  };
  // Sends the signal and waits for the server to end.
  Ending Stop(int signal = 15 /* SIGTERM */);

 private:
  int child_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string url_;
  std::string pending_;  // what stdout held beyond the URL line
  int port_ = 0;
};

}  // namespace cli_testing
