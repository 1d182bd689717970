/*
 * Runs an executable in a child process and reports how it ended, what it wrote and how much input
 * it took. The parent prepares descriptors and arguments before the fork; the child rewires its
 * streams, applies settings and limits, then execs. Captured output goes to temporary files, not
 * pipes, so the parent can wait for the exit before reading without the child blocking on a full
 * pipe.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tilecast::testing {
namespace {

// An unlinked temporary file holding `content`, positioned at its start.
int temp_file(const std::vector<std::uint8_t>& content) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) throw std::runtime_error("tmpfile failed");
  // fclose closes the stream's own descriptor; the duplicate keeps the unlinked file alive until
  // it is closed in turn.
  const int fd = dup(fileno(f));
  std::fclose(f);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) throw std::runtime_error("temporary write failed");
    // write may take fewer bytes than asked, so the loop carries on from where it stopped.
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::vector<std::uint8_t> read_all(int fd) {
  std::vector<std::uint8_t> content;
  // The child's writes moved the offset it shares with this descriptor, so go back to the start.
  lseek(fd, 0, SEEK_SET);
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    content.insert(content.end(), buffer, buffer + n);
  }
  return content;
}

}  // namespace

tool_result run_tool(const std::string& executable, const tool_run& run) {
  const int in_fd = run.in == input_from::file ? temp_file(run.input) : -1;
  const int out_fd = run.out == output_to::file ? temp_file({}) : -1;
  const int err_fd = temp_file({});
  int pipe_fds[2] = {-1, -1};
  if (run.out == output_to::broken_pipe) {
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    // Closed before the fork, so that neither process holds a reading end.
    close(pipe_fds[0]);
  }

  std::vector<std::string> argv_strings = {executable};
  argv_strings.insert(argv_strings.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  // These point into argv_strings, which must not change from here until the exec.
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A broken pipe ends a filter by SIGPIPE unless its parent ignored it;
    // start from the default, as a shell does.
    signal(SIGPIPE, SIG_DFL);
    if (in_fd >= 0) dup2(in_fd, 0); else close(0);
    switch (run.out) {
      case output_to::file: dup2(out_fd, 1); break;
      case output_to::dev_full: {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        break;
      }
      case output_to::closed: close(1); break;
      case output_to::broken_pipe: dup2(pipe_fds[1], 1); break;
    }
    dup2(err_fd, 2);
    // putenv keeps the pointer, not a copy; run.env outlives its use, as execv follows in this
    // process.
    for (const std::string& setting : run.env) putenv(const_cast<char*>(setting.c_str()));
    if (run.address_space_limit != 0) {
      const rlimit limit = {run.address_space_limit, run.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (run.file_size_limit != 0) {
      // An ignored signal stays ignored across exec, so this reaches the tool.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {run.file_size_limit, run.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(executable.c_str(), argv.data());
    // Reached only if execv failed; 127 is what a shell reports for a command not found. _exit
    // skips the exit handlers and stdio buffers inherited from the parent.
    _exit(127);
  }
  if (pipe_fds[1] >= 0) close(pipe_fds[1]);

  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  tool_result result;
  if (WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    result.signal = WTERMSIG(wstatus);
  }
  const std::vector<std::uint8_t> err = read_all(err_fd);
  result.err.assign(err.begin(), err.end());
  if (out_fd >= 0) result.out = read_all(out_fd);
  if (in_fd >= 0) {
    // Parent and child share one file offset: a tool that read 3 of 10 bytes leaves it at 3.
    result.input_consumed = static_cast<long>(lseek(in_fd, 0, SEEK_CUR));
    close(in_fd);
  }
  if (out_fd >= 0) close(out_fd);
  close(err_fd);
  return result;
}

tool_result run_tool(const std::string& executable, const std::vector<std::uint8_t>& input,
                     std::vector<std::string> args, output_to out) {
  tool_run run;
  run.input = input;
  run.args = std::move(args);
  run.out = out;
  return run_tool(executable, run);
}

}  // namespace tilecast::testing
