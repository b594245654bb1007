// ncu-engine-helper: every process of the page engine starts as this program (the browser view
// names it as the engine's helper, see end_engine_with_program in web_view.cpp). It asks the kernel
// to kill it when the process that started it ends, however that ends (SIGKILL included), and
// then becomes the engine's own helper: the same process, its arguments and descriptors as
// the engine gave them.
//
//   NCU_ENGINE_PROCESS  the engine's own helper program
//   NCU_ENGINE_OWNER    the id of the program whose engine this is

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  (void)argc;
  const char* helper = std::getenv("NCU_ENGINE_PROCESS");
  if (!helper || !*helper) {
    std::fputs("ncu-engine-helper: NCU_ENGINE_PROCESS names no program\n", stderr);
    return 127;
  }
  // Never this program again: that would loop.
  char self[4096];
  char target[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0 && ::realpath(helper, target)) {
    self[n] = '\0';
    if (std::strcmp(self, target) == 0) {
      std::fputs("ncu-engine-helper: NCU_ENGINE_PROCESS names this program\n", stderr);
      return 127;
    }
  }
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
    std::perror("ncu-engine-helper: PR_SET_PDEATHSIG");
    return 127;
  }
  // The program may have ended between this process's start and the request above: then the
  // process already has another parent. (Inside the engine's own process namespace the parent
  // is not visible, and reads as 0.)
  const char* owner = std::getenv("NCU_ENGINE_OWNER");
  const long owner_pid = owner ? std::strtol(owner, nullptr, 10) : 0;
  const pid_t parent = ::getppid();
  if (owner_pid > 0 && parent != 0 && parent != owner_pid) return 1;
  argv[0] = const_cast<char*>(helper);
  ::execv(helper, argv);
  std::fprintf(stderr, "ncu-engine-helper: %s: %s\n", helper, std::strerror(errno));
  return 127;
}
