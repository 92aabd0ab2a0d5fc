// demo-render stopped, or failing, while it works: what it says, its exit code, and what
// it leaves (no process, no temporary file, no output).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/render_fixture.h"

namespace {

using namespace render_test;

std::string ReadProcessFile(const std::filesystem::path& path) {
  try {
    return ReadFile(path);
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The processes of a group, each as "pid name command line", from /proc.
std::vector<std::string> GroupProcesses(pid_t group) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadProcessFile(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    int ppid = 0, pgrp = 0;
    char state = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3 ||
        pgrp != group) {
      continue;
    }
    std::string command = ReadProcessFile(entry.path() / "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    found.push_back(pid + " " + std::to_string(ppid) + " " + command);
  }
  return found;
}

// Waits for a condition, with room for a busy machine; false if it never came.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// demo-render in a process group of its own, as a shell starts a job, with its own
// temporary folder; what happens to it while it exports, and what it must leave.
class RenderFailureTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    for (const char* folder : {"tmp", "out", "fake"})
      std::filesystem::create_directories(PathOf(folder));
    // An ffmpeg whose encoding fails with a message while its storing works.
    std::ofstream(PathOf("fake/ffmpeg"))
        << "#!/bin/sh\ncase \"$*\" in *libx264*) echo 'x264 refused' >&2; exit 1;; esac\n"
           "PATH=\"$REAL_PATH\" exec ffmpeg \"$@\"\n";
    std::filesystem::permissions(PathOf("fake/ffmpeg"), std::filesystem::perms::owner_all);
  }

  // Starts `program` with `arguments` in the test's folder, standard error to a file.
  pid_t Start(const std::vector<std::string>& command, bool fakeFfmpeg) {
    std::vector<std::string> environment = {"TMPDIR=" + PathOf("tmp").string()};
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    environment.push_back("PATH=" + (fakeFfmpeg ? PathOf("fake").string() + ":" : "") + path);
    environment.push_back("REAL_PATH=" + path);
    std::vector<char*> argv, envp;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string folder = dataDirectory().string(), err = PathOf("stderr.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int nullFd = open("/dev/null", O_RDWR);
      if (chdir(folder.c_str()) != 0 || errFd < 0 || nullFd < 0) _exit(126);
      dup2(nullFd, STDIN_FILENO);
      dup2(nullFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    setpgid(pid, pid);
    return pid;
  }

  // Waits for the end (or kills the group after a long time); the exit code, or 128 +
  // the signal that ended it.
  static int Wait(pid_t pid) {
    int status = 0;
    const bool ended =
        WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(300));
    if (!ended) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "demo-render did not stop";
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::vector<std::string> Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(folder))) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

// A process of the group that encodes (an ffmpeg running x264), and an encoding process.
bool Encoding(pid_t group) {
  const std::vector<std::string> processes = GroupProcesses(group);
  return std::any_of(processes.begin(), processes.end(),
                     [](const std::string& p) { return p.find("libx264") != std::string::npos; });
}
pid_t EncodingProcess(pid_t group) {
  for (const std::string& p : GroupProcesses(group)) {
    pid_t pid = 0, parent = 0;
    if (std::sscanf(p.c_str(), "%d %d", &pid, &parent) == 2 && parent == group &&
        p.find(DEMO_RENDER_PROGRAM) != std::string::npos) {
      return pid;
    }
  }
  return -1;
}

// Each failure while a video is exported: the program stops with a message and the code
// it gives, and leaves no process, no temporary file and no output file behind.
TEST_F(RenderFailureTest, ExportStopsCleanlyLeavingNothing) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  enum class Act { Nothing, InterruptProgram, InterruptGroup, Terminate, KillWorker };
  struct Case {
    std::string name;
    std::string output;
    bool fakeFfmpeg;
    Act act;  // once the encoders run
    int code;
    std::vector<std::string> messages;
  };
  const std::string missing = PathOf("missing").string() + "/v.mp4";
  const Case cases[] = {
      {"SIGINT to the program",
       "out/v.mp4",
       false,
       Act::InterruptProgram,
       130,
       {"demo-render: stopped by SIGINT"}},
      {"SIGINT to the group (Ctrl-C)",
       "out/v.mp4",
       false,
       Act::InterruptGroup,
       130,
       {"demo-render: stopped by SIGINT"}},
      {"SIGTERM", "out/v.mp4", false, Act::Terminate, 143, {"demo-render: stopped by SIGTERM"}},
      {"an encoding process killed",
       "out/v.mp4",
       false,
       Act::KillWorker,
       1,
       {"demo-render: an encoding process (pid ", ") was killed by SIGKILL"}},
      {"an encoder that fails",
       "out/v.mp4",
       true,
       Act::Nothing,
       1,
       {"demo-render: ffmpeg encoding segment ", "ended with exit code 1, saying: x264 refused"}},
      {"an output folder that does not exist",
       missing,
       false,
       Act::Nothing,
       1,
       {"demo-render: the folder of " + missing + " does not exist"}},
      {"an output that is a folder",
       "out",
       false,
       Act::Nothing,
       1,
       {"demo-render: out is a folder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = Start({DEMO_RENDER_PROGRAM, "--data", SHOW_DATA_DIR, "--from", "30", "--to",
                             "150", "--video", c.output, "--wav", "out/v.wav"},
                            c.fakeFfmpeg);
    if (c.act != Act::Nothing) {
      ASSERT_TRUE(WaitFor([&] { return Encoding(pid); }, std::chrono::seconds(120)))
          << "no encoder started";
    }
    switch (c.act) {
      case Act::InterruptProgram:
        kill(pid, SIGINT);
        break;
      case Act::InterruptGroup:
        kill(-pid, SIGINT);
        break;
      case Act::Terminate:
        kill(pid, SIGTERM);
        break;
      case Act::KillWorker:
        kill(EncodingProcess(pid), SIGKILL);
        break;
      case Act::Nothing:
        break;
    }
    EXPECT_EQ(Wait(pid), c.code);
    const std::string err = ReadFile(PathOf("stderr.txt"));
    for (const std::string& message : c.messages) {
      EXPECT_NE(err.find(message), std::string::npos) << err;
    }
    EXPECT_EQ(GroupProcesses(pid), std::vector<std::string>{}) << "processes left";
    EXPECT_EQ(Listing("tmp"), std::vector<std::string>{}) << "temporary files left";
    EXPECT_EQ(Listing("out"), std::vector<std::string>{}) << "output files left";
  }
}

// A full disk where the output goes, or where the temporary files go: a small tmpfs in a
// mount namespace of the run's own (unshare), listed from inside before it goes away.
TEST_F(RenderFailureTest, FullDiskFailsWithTheReasonLeavingNothing) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::string probe = "unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs " +
                            PathOf("out").string() + "' > /dev/null 2>&1";
  if (ExitCode(std::system(probe.c_str())) != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (unshare -rm and mount -t tmpfs)";
  }
  struct Case {
    std::string full;  // the folder on a small tmpfs
    std::string size;
    std::vector<std::string> arguments;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"out",
       "2m",
       {"--wav", "out/w.wav"},
       {"demo-render: cannot write out/.w.wav", ": no space left on device"}},
      {"out",
       "2m",
       {"--video", "out/v.mp4"},
       {"demo-render: ffmpeg storing the video ", "out/.v.mp4", "No space left on device"}},
      {"tmp",
       "6m",
       {"--video", "out/v.mp4"},
       {"demo-render: ffmpeg encoding segment ",
        "no space left on device in " + PathOf("tmp").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full + " " + c.arguments[1]);
    const std::string folder = PathOf(c.full).string();
    const std::string script = "mount -t tmpfs -o size=" + c.size + " tmpfs " + folder +
                               " || exit 99; \"$@\"; code=$?; ls -A " + folder +
                               " > listing.txt; exit $code";
    std::vector<std::string> command = {
        "/usr/bin/unshare", "-rm",         "/bin/sh", "-c", script, "sh", DEMO_RENDER_PROGRAM,
        "--data",           SHOW_DATA_DIR, "--from",  "10", "--to", "40"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const pid_t pid = Start(command, false);
    EXPECT_EQ(Wait(pid), 1);
    const std::string err = ReadFile(PathOf("stderr.txt"));
    for (const std::string& message : c.messages) {
      EXPECT_NE(err.find(message), std::string::npos) << err;
    }
    EXPECT_EQ(GroupProcesses(pid), std::vector<std::string>{}) << "processes left";
    EXPECT_EQ(ReadFile(PathOf("listing.txt")), "") << "files left on the full disk";
    EXPECT_EQ(Listing("tmp"), std::vector<std::string>{}) << "temporary files left";
    EXPECT_EQ(Listing("out"), std::vector<std::string>{}) << "output files left";
  }
}

}  // namespace
