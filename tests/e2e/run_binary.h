// Runs one of the project's binaries as a child process and collects its exit code and output.
#pragma once

#include <string>
#include <vector>

namespace putt::test {

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// `program` is a path; arguments are passed as they are, never through a shell.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments);

std::string puttBinary();

}  // namespace putt::test
