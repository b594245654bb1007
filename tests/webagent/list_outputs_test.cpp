// The list jobs on a generated machine and product CD: each job writes the same list, and
// saves it as often, as the jobs always have. The lists are known by a digest of their bytes
// and the number of times each was replaced on disk (every save renames a new file over the
// list, seen here through the kernel's file events), so a change in what a job finds or in
// when it saves shows here.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <map>

#include "agent_fixtures.h"
#include "list_gen.h"
#include "platform/path.h"
#include "webagent/job_run.h"

using namespace agenttest;

namespace {

uint64_t digest(std::string_view bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// How often each file of a folder was replaced by a rename while it was watched.
class Replacements {
 public:
  explicit Replacements(const std::string& host_folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, host_folder.c_str(), IN_MOVED_FROM | IN_MOVED_TO);
  }
  ~Replacements() {
    if (fd_ >= 0) ::close(fd_);
  }
  Replacements(const Replacements&) = delete;
  Replacements& operator=(const Replacements&) = delete;
  bool ok() const { return fd_ >= 0; }
  // The counts since the last call. The kernel merges an event with the one queued just
  // before it when the two are alike, so the watch also takes the temporary file's move
  // away, whose name differs every time.
  std::map<std::string, int> take() {
    std::map<std::string, int> out;
    alignas(inotify_event) char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->mask & IN_Q_OVERFLOW) out["(overflow)"]++;
        if ((e->mask & IN_MOVED_TO) && e->len > 0) out[e->name]++;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return out;
  }

 private:
  int fd_ = -1;
};

}  // namespace

TEST(ListOutputs, GeneratedMachineGivesTheKnownListsAndSaves) {
  // Each job first without the server catalogue (the lists as the pools, the live lists and
  // the location decisions make them), then with it (the merges' entries on top).
  struct Job {
    bool catalogue;
    int number;
    const char* file;
    uint64_t digest;
    int saves;
  };
  const std::vector<Job> jobs = {
      {false, 1, "driver_g.xml", 8124522332663904088ull, 57}, {false, 2, "software.xml", 2143845249424935129ull, 96},
      {false, 3, "w_update.xml", 849007801590869815ull, 3},   {true, 1, "driver_g.xml", 16558513003181719714ull, 57},
      {true, 2, "software.xml", 9110637791107126424ull, 96},  {true, 3, "w_update.xml", 16234185952661877442ull, 4},
  };
  ncutest::TempMachine machine;
  const auto g = ncutest::Generate_Machine(1000, 40, 7);
  ncutest::Install_Generated(machine, g, ncutest::Generate_Cd(g, 11));
  forms::dialogs().reset();
  Replacements replaced(plat::host_path(kInst).string());
  ASSERT_TRUE(replaced.ok());
  for (const auto& job : jobs) {
    SCOPED_TRACE(std::string(job.file) + (job.catalogue ? " with the catalogue" : ""));
    if (job.catalogue)
      machine.write(Rig::path("up_temp.xml"), g.catalogue_xml);
    else
      plat::delete_file(Rig::path("up_temp.xml"));
    replaced.take();
    webagent::Agent a;
    ASSERT_EQ(webagent::Detect_Job_Run(a, job.number, true), Rig::path(job.file));
    const std::string text = Rig::read(job.file);
    EXPECT_EQ(digest(text), job.digest) << text.size() << " bytes";
    EXPECT_EQ(replaced.take()[job.file], job.saves);
  }
}
