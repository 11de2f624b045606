#pragma once

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace tessary::platform {

// A child process that runs `work`, tells the parent it is done and waits to
// be killed, so the parent can stand for whoever comes after a crash.
class CrashingProcess {
 public:
  explicit CrashingProcess(const std::function<bool()>& work) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      char report = work() ? 'y' : 'n';
      if (write(ready[1], &report, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char report = 0;
    worked_ = pid_ > 0 && read(ready[0], &report, 1) == 1 && report == 'y';
    close(ready[0]);
  }

  ~CrashingProcess() { Kill(); }

  // True when the child did its work.
  bool worked() const { return worked_; }

  // Ends the child as a crash would, without any clean-up of its own.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool worked_ = false;
};

}  // namespace tessary::platform
