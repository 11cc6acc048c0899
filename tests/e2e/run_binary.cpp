/*
 * Runs a program to its end with stdout and stderr joined in one pipe, and returns the text with
 * the exit code. The pipe is drained before waitpid, because a child that fills it would block
 * while the parent waited for its exit.
 */
#include "run_binary.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

extern char** environ;

namespace putt::test {

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments) {
  RunResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, read() cannot report end of file and the loop below would
  // not finish.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    // exitCode keeps its initial -1, which no finished child can produce.
    result.output = "cannot start " + program;
    return result;
  }
  std::array<char, 4096> buffer{};
  ssize_t got = 0;
  while ((got = read(pipeFds[0], buffer.data(), buffer.size())) > 0)
    result.output.append(buffer.data(), static_cast<std::size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by signal 11 gives 139.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string puttBinary() { return std::string(PUTT_BINARY_DIR) + "/apps/putt/putt"; }

}  // namespace putt::test
