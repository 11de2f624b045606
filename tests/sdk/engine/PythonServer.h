#pragma once

// A server written in Python that a test starts and ends: Debian's
// interpreter runs `script` with one argument, and the script prints the
// port it listens on, on 127.0.0.1, before it serves.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

namespace tessary::test {

class PythonServer {
 public:
  PythonServer(const char* script, const std::string& argument) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(script),
                    const_cast<char*>(argument.c_str()), nullptr};
    // Debian's interpreter, which has Debian's packages, whatever python3 is first on PATH.
    if (posix_spawn(&pid_, "/usr/bin/python3", &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    if (lines == nullptr) return;
    if (std::fscanf(lines, "%hu", &port_) != 1) port_ = 0;
    std::fclose(lines);
  }
  ~PythonServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;

  // 0 when the server did not start.
  unsigned short port() const { return port_; }

 private:
  pid_t pid_ = 0;
  unsigned short port_ = 0;
};

}  // namespace tessary::test
