// SPDX-License-Identifier: MIT

#include "cli_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kavmir_test {
namespace {

// Wraps the argument in single quotes for the shell, and each single quote inside becomes '\''
// (close, an escaped quote, reopen), so it's reaches the program as one word: 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The exit code if the child exited, else -1; the signal number if a signal ended it, else 0; then
// the captured files, either of which, unreadable, gives empty text.
Result Collect(const TempDir& dir, int status) {
  Result result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = dir.Read("stdout").value_or("");
  result.err = dir.Read("stderr").value_or("");
  return result;
}

}  // namespace

// The program runs under the shell's cd, an optional ulimit and then exec timeout, so the limit
// holds for timeout and the program it starts.
Result RunCliLimited(const TempDir& dir, const std::vector<std::string>& args,
                     const std::string& input, long memory_kib, int seconds,
                     bool discard_output) {
  std::string command = "cd " + Quote(dir.Path(""));
  // ulimit -v is in KiB and holds for the shell and everything it execs; with memory_kib 0 or less
  // it is left out.
  if (memory_kib > 0) command += " && ulimit -v " + std::to_string(memory_kib);
  // exec puts timeout in place of the shell, so the status std::system returns is that of timeout:
  // 124 when it ended the program for time.
  command += " && exec timeout " + std::to_string(seconds) + " " +
             Quote(KAVMIR_REPORT_PROGRAM);
  for (const std::string& arg : args) command += " " + Quote(arg);
  // A name starting with '/' is used as is (/dev/zero, say), any other is a file of dir, and an
  // empty one means /dev/null.
  command += " <" + Quote(input.empty()          ? "/dev/null"
                          : input.front() == '/' ? input
                                                 : dir.Path(input));
  command += " >" + Quote(discard_output ? "/dev/null" : dir.Path("stdout")) +
             " 2>" + Quote(dir.Path("stderr"));
  const int status = std::system(command.c_str());
  Result result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = dir.Read("stdout").value_or("");
  result.err = dir.Read("stderr").value_or("");
  return result;
}

pid_t StartCli(const TempDir& dir, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> words = {KAVMIR_REPORT_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, which are not changed again before execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string folder = dir.Path("");
  const std::string out = dir.Path("stdout");
  const std::string err = dir.Path("stderr");
  const pid_t pid = fork();
  // The parent returns the child's pid; only the child goes on.
  if (pid != 0) return pid;
  // The child leads a new group whose id is its own pid, so WaitCli's kill(-pid) reaches the child
  // and everything it starts.
  setpgid(0, 0);
  for (const auto& [name, value] : environment) {
    setenv(name.c_str(), value.c_str(), 1);
  }
  const int in_fd = open("/dev/null", O_RDONLY);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Any failed open, change of folder or redirection ends the child with 127, as does an execv
  // that returns.
  if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(folder.c_str()) != 0 ||
      dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) {
    _exit(127);
  }
  execv(argv[0], argv.data());
  _exit(127);
}

Result WaitCli(const TempDir& dir, pid_t pid, double seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  // waitpid with WNOHANG returns 0 while the child runs, so the loop polls every 5 ms.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The negative pid signals the group StartCli made; the blocking waitpid then reaps the
      // child, and code -1 with signal 0 mark the timeout.
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      Result late = Collect(dir, status);
      late.code = -1;
      late.signal = 0;
      return late;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return Collect(dir, status);
}

Result RunCli(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& input,
              const std::map<std::string, std::string>& environment,
              const std::string& out) {
  std::string command = "cd " + Quote(dir.Path("")) + " &&";
  // The assignments stand before the program in the command, so they hold for that one program.
  for (const auto& [name, value] : environment) {
    command += " " + name + "=" + Quote(value);
  }
  command += " " + Quote(KAVMIR_REPORT_PROGRAM);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " <" + (input.empty() ? std::string("/dev/null")
                                   : Quote(dir.Path(input)));
  // With out given, stdout goes there and result.out stays empty.
  command += " >" + Quote(out.empty() ? dir.Path("stdout") : out) + " 2>" +
             Quote(dir.Path("stderr"));
  const int status = std::system(command.c_str());
  Result result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = out.empty() ? dir.Read("stdout").value_or("") : "";
  result.err = dir.Read("stderr").value_or("");
  return result;
}

std::string Indented(std::size_t indent, std::vector<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) {
    // Each non-empty line gets the indent and is turned into CP866, then CR LF; an empty line gets
    // no spaces but still its line end.
    out += Cp(line.empty() ? line : Spaces(indent) + line) + "\r\n";
  }
  return out;
}

std::string Shown(std::size_t indent, std::vector<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) {
    // As Indented, but left in UTF-8 and ended by LF only.
    out += (line.empty() ? line : Spaces(indent) + line) + "\n";
  }
  return out;
}

}  // namespace kavmir_test
