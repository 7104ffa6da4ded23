// SPDX-License-Identifier: MIT
//
// kavmir-report's system services on POSIX systems.
//
// Stops are SIGINT, SIGTERM and SIGHUP. Their handler only writes the
// signal's number into a pipe of the program's own (the self-pipe); the
// flow that waits for a child or a job reads the pipe and does the work.
// A signal the program was started with ignored (SIGHUP under nohup,
// SIGINT in a background job) stays ignored.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host_os.h"

namespace kavmir_report {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];

// The self-pipe; its write end is all the handler uses. A 0 byte is not a
// signal: a job's thread writes it when the job is done.
int g_pipe_read = -1;
volatile sig_atomic_t g_pipe_write = -1;

bool g_child_call = false;

void OnStopSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  const ssize_t written = write(g_pipe_write, &byte, 1);
  (void)written;  // a full pipe holds stops enough
  errno = saved;
}

bool SetFlags(int fd, int fd_flags, int status_flags) {
  const int old_fd = fcntl(fd, F_GETFD);
  const int old_status = fcntl(fd, F_GETFL);
  return old_fd >= 0 && old_status >= 0 &&
         fcntl(fd, F_SETFD, old_fd | fd_flags) == 0 &&
         fcntl(fd, F_SETFL, old_status | status_flags) == 0;
}

// Both ends close on exec; the self-pipe's ends never wait.
bool MakePipe(int fds[2], bool nonblocking) {
  if (pipe(fds) != 0) return false;
  const int status = nonblocking ? O_NONBLOCK : 0;
  if (!SetFlags(fds[0], FD_CLOEXEC, status) ||
      !SetFlags(fds[1], FD_CLOEXEC, status)) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  return true;
}

StopSignal StopOf(int signal) {
  StopSignal stop;
  stop.exit_code = 128 + signal;
  stop.name = signal == SIGINT    ? "SIGINT"
              : signal == SIGTERM ? "SIGTERM"
              : signal == SIGHUP  ? "SIGHUP"
                                  : "signal " + std::to_string(signal);
  return stop;
}

// Catches the stop signals while it lives and puts their old handling back
// when it goes.
class StopCatcher {
 public:
  StopCatcher() {
    if (g_pipe_read < 0) {
      int fds[2];
      if (!MakePipe(fds, true)) {
        error_ = "cannot make a pipe: " + ErrnoText(errno);
        return;
      }
      g_pipe_read = fds[0];
      g_pipe_write = fds[1];
    }
    for (int i = 0; i < kStopCount; ++i) {
      if (sigaction(kStopSignals[i], nullptr, &old_[i]) != 0 ||
          old_[i].sa_handler == SIG_IGN) {
        continue;
      }
      struct sigaction action {};
      action.sa_handler = OnStopSignal;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      caught_[i] = sigaction(kStopSignals[i], &action, nullptr) == 0;
    }
  }
  ~StopCatcher() { Restore(); }
  StopCatcher(const StopCatcher&) = delete;
  StopCatcher& operator=(const StopCatcher&) = delete;

  const std::string& error() const { return error_; }

  // Puts the old handling back (a forked child calls it too).
  void Restore() {
    for (int i = 0; i < kStopCount; ++i) {
      if (caught_[i]) sigaction(kStopSignals[i], &old_[i], nullptr);
      caught_[i] = false;
    }
  }

  // Puts the old handling back; a stop that came too late to be acted on
  // is raised again, to be handled as it would have been without this.
  void Release() {
    Restore();
    bool done = false;
    if (const int late = Drain(&done); late != 0) raise(late);
  }

  // Reads the self-pipe without waiting: the first stop signal since the
  // last look (0 when none), and whether a job said it is done.
  static int Drain(bool* done) {
    int stop = 0;
    unsigned char bytes[64];
    for (;;) {
      const ssize_t got = read(g_pipe_read, bytes, sizeof bytes);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        if (bytes[i] == 0) {
          *done = true;
        } else if (stop == 0) {
          stop = bytes[i];
        }
      }
    }
    return stop;
  }

  // Waits until the self-pipe or `other` (when not -1) has something.
  static void Wait(int other) {
    pollfd fds[2] = {{g_pipe_read, POLLIN, 0}, {other, POLLIN, 0}};
    while (poll(fds, other < 0 ? 1 : 2, -1) < 0 && errno == EINTR) {
    }
  }

 private:
  struct sigaction old_[kStopCount] = {};
  bool caught_[kStopCount] = {};
  std::string error_;
};

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Reads up to `size` bytes, less only at the end.
std::size_t ReadFully(int fd, void* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        read(fd, static_cast<char*>(buffer) + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::string HowItEnded(int status) {
  if (status == -1) return "could not be waited for";
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = strsignal(signal);
    return "was ended by signal " + std::to_string(signal) +
           (name != nullptr ? std::string(" (") + name + ")" : std::string());
  }
  if (WIFEXITED(status)) {
    return "ended with exit code " + std::to_string(WEXITSTATUS(status)) +
           " before the call returned";
  }
  return "ended before the call returned";
}

// What a stat says a path is, where it is not a regular file.
std::string KindText(mode_t mode) {
  if (S_ISDIR(mode)) return ErrnoText(EISDIR);
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

int OpenRetrying(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a regular file: a path that names something else is refused
// before it is opened, and again after (it may have been replaced in
// between), without waiting on it. -1 with the reason in *error.
int OpenRegular(const std::string& path, int flags, std::string* error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *error = ErrnoText(errno);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = KindText(info.st_mode);
    return -1;
  }
  const int fd = OpenRetrying(path.c_str(), flags);
  if (fd < 0) {
    *error = ErrnoText(errno);
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = fstat(fd, &info) != 0 ? ErrnoText(errno) : KindText(info.st_mode);
    close(fd);
    return -1;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    *error = ErrnoText(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void BecomeChildCall() { g_child_call = true; }

ChildCallOutcome CallInChild(
    const std::function<std::int32_t()>& call,
    const std::function<void(const ChildCallOutcome&)>& finish,
    const std::optional<std::string>& /*input*/) {
  // A forked child has the program's memory, what it read included.
  ChildCallOutcome outcome;
  if (g_child_call) _exit(static_cast<int>(call()) & 0xFF);

  StopCatcher catcher;
  int result_pipe[2];
  if (!catcher.error().empty()) {
    outcome.failure = catcher.error();
    return outcome;
  }
  if (!MakePipe(result_pipe, false)) {
    outcome.failure = "cannot make a pipe: " + ErrnoText(errno);
    return outcome;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    outcome.failure =
        "cannot start a process for the call: " + ErrnoText(errno);
    close(result_pipe[0]);
    close(result_pipe[1]);
    return outcome;
  }
  if (pid == 0) {
    // The child: stops act on it as they would on the program, and its
    // parent ends it with SIGKILL.
    catcher.Restore();
    close(result_pipe[0]);
    const std::int32_t result = call();
    std::size_t done = 0;
    while (done < sizeof result) {
      const ssize_t put =
          write(result_pipe[1], reinterpret_cast<const char*>(&result) + done,
                sizeof result - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    _exit(0);
  }
  close(result_pipe[1]);

  // The result comes through the pipe; its end of file without a result
  // means the child died.
  int status = 0;
  for (;;) {
    StopCatcher::Wait(result_pipe[0]);
    bool done = false;
    if (const int stop = StopCatcher::Drain(&done); stop != 0) {
      outcome.stop = StopOf(stop);
      kill(pid, SIGKILL);
      status = WaitFor(pid);
    }
    pollfd result_ready{result_pipe[0], POLLIN, 0};
    if (outcome.stop || poll(&result_ready, 1, 0) > 0) {
      std::int32_t result = 0;
      const std::size_t got = ReadFully(result_pipe[0], &result, sizeof result);
      if (!outcome.stop) status = WaitFor(pid);
      if (got == sizeof result) {
        outcome.returned = true;
        outcome.result = result;
      } else if (!outcome.stop) {
        outcome.failure = "the process of the table call " + HowItEnded(status);
      }
      break;
    }
  }
  close(result_pipe[0]);
  finish(outcome);
  if (outcome.stop) {
    catcher.Restore();  // the program is ending with the stop's code
  } else {
    catcher.Release();
  }
  return outcome;
}

int RunStoppable(const std::function<int()>& job,
                 const std::function<bool()>& remove_temporaries,
                 const std::function<void(const StopSignal&, bool)>& announce) {
  StopCatcher catcher;
  if (!catcher.error().empty()) return job();  // stops act as they would

  // The job's thread takes no stops (they come to this thread) and no
  // SIGPIPE (a closed standard output fails its write instead).
  sigset_t blocked, old;
  sigemptyset(&blocked);
  for (const int signal : kStopSignals) sigaddset(&blocked, signal);
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  int code = 0;
  std::thread worker([&] {
    code = job();
    const unsigned char done = 0;
    while (write(g_pipe_write, &done, 1) != 1) {
      pollfd room{g_pipe_write, POLLOUT, 0};
      poll(&room, 1, 100);
    }
  });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  for (;;) {
    StopCatcher::Wait(-1);
    bool done = false;
    if (const int stop = StopCatcher::Drain(&done); stop != 0) {
      // The job is left where it is: what it made goes, and the program
      // ends without waiting for it.
      const bool removed = remove_temporaries();
      announce(StopOf(stop), removed);
      _exit(128 + stop);
    }
    if (done) break;
  }
  worker.join();
  catcher.Release();
  return code;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::FILE* OpenToRead(const std::string& path, std::string* error) {
  const int fd = OpenRegular(path, O_RDONLY, error);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *error = ErrnoText(errno);
    close(fd);
  }
  return file;
}

std::optional<std::int64_t> SizeOf(std::FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string WhyNotOpened(const std::string& path, bool for_writing) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return ErrnoText(errno);
  if (S_ISDIR(info.st_mode)) return ErrnoText(EISDIR);
  // A FIFO or device is not opened here: that could take a writer's or a
  // reader's place. A report must be a regular file; a work file may be
  // read from anything else.
  if (!S_ISREG(info.st_mode)) return for_writing ? KindText(info.st_mode) : "";
  const int fd = OpenRetrying(path.c_str(), for_writing ? O_WRONLY : O_RDONLY);
  if (fd < 0) return ErrnoText(errno);
  close(fd);
  return "";
}

bool PutBackEnd(const std::string& path, std::int64_t length,
                std::string_view tail, std::string* error) {
  const int fd = OpenRegular(path, O_WRONLY, error);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(length)) == 0;
  off_t at =
      static_cast<off_t>(length - static_cast<std::int64_t>(tail.size()));
  std::size_t done = 0;
  while (ok && done < tail.size()) {
    const ssize_t put = pwrite(fd, tail.data() + done, tail.size() - done, at);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) {
      done += static_cast<std::size_t>(put);
      at += put;
    }
  }
  if (!ok) *error = ErrnoText(errno);
  if (close(fd) != 0 && ok) {
    *error = ErrnoText(errno);
    ok = false;
  }
  return ok;
}

void SetEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void PrepareStandardStreams() {}

}  // namespace kavmir_report
