// The least a launcher does, PENRUN's floor in the benchmark: clear a terminal, read the first
// line of bat.loc, add the arguments each quoted as one shell word, run it through /bin/sh -c and
// end with its status.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  if (isatty(STDOUT_FILENO)) (void)!write(STDOUT_FILENO, "\x1b[H\x1b[2J", 7);
  std::FILE* file = std::fopen("bat.loc", "r");
  if (file == nullptr) return 1;
  char line[4096] = "";
  if (std::fgets(line, sizeof line, file) == nullptr) line[0] = '\0';
  std::fclose(file);
  std::string command(line);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
  for (int i = 1; i < argc; ++i) {
    command += " '";
    for (const char* c = argv[i]; *c != '\0'; ++c) command += *c == '\'' ? std::string("'\\''") : std::string(1, *c);
    command += '\'';
  }
  char shell[] = "/bin/sh", dashC[] = "-c";
  char* shellArgv[] = {shell, dashC, command.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, shell, nullptr, nullptr, shellArgv, environ) != 0) return 127;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
