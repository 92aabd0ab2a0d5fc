// demo-render stopped, or failing, while it works: what it says, its exit code, and what
// it leaves (no process, no temporary file, no output).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/render_fixture.h"
#include "tools/png/png_io.h"

namespace {

using namespace render_test;

// A process may end between the listing of /proc and the reading of its files, which
// then fail to read: it is gone, so it reads as nothing.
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

  // Starts `command` in the test's folder, standard error to a file (or to `errFd`), the
  // stop signals as a shell leaves them for a job in the foreground.
  pid_t Start(const std::vector<std::string>& command, bool fakeFfmpeg,
              const std::vector<std::string>& extraEnvironment = {}, int errFd = -1) {
    std::vector<std::string> environment = {"TMPDIR=" + PathOf("tmp").string()};
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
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
      for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
      const int errorFd =
          errFd >= 0 ? errFd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int nullFd = open("/dev/null", O_RDWR);
      if (chdir(folder.c_str()) != 0 || errorFd < 0 || nullFd < 0) _exit(126);
      dup2(nullFd, STDIN_FILENO);
      dup2(nullFd, STDOUT_FILENO);
      dup2(errorFd, STDERR_FILENO);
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

// Whether any file under the folder has something in it yet.
bool Written(const std::filesystem::path& folder) {
  std::error_code ignored;  // files come and go as it is looked at
  for (auto entry = std::filesystem::recursive_directory_iterator(folder, ignored);
       entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
    if (entry->is_regular_file(ignored) && entry->file_size(ignored) > 0) return true;
  }
  return false;
}

// How demo-render is started: as a command in the foreground, under nohup, or as a
// script's job in the background, which ignores SIGINT.
enum class Launch { Plain, Nohup, IgnoringInterrupt };
// Each bar drawn on the terminal, as its share ("] 42%") and the phase named after it.
std::vector<std::pair<int, std::string>> DrawnBars(const std::string& drawn) {
  std::vector<std::pair<int, std::string>> bars;
  for (std::size_t at = drawn.find(']'); at != std::string::npos; at = drawn.find(']', at + 1)) {
    std::size_t i = drawn.find_first_not_of(' ', at + 1);
    if (i == std::string::npos || i == at + 1) continue;
    const std::size_t digits = drawn.find_first_not_of("0123456789", i);
    if (digits == i || digits == std::string::npos || drawn.compare(digits, 3, "%  ") != 0) {
      continue;
    }
    const std::size_t word = digits + 3;
    const std::size_t end = drawn.find_first_not_of("abcdefghijklmnopqrstuvwxyz", word);
    if (end == word) continue;
    bars.emplace_back(std::stoi(drawn.substr(i, digits - i)), drawn.substr(word, end - word));
  }
  return bars;
}

std::vector<std::string> Command(Launch launch, const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
  if (launch == Launch::Nohup) command = {"/usr/bin/nohup"};
  if (launch == Launch::IgnoringInterrupt) {
    command = {"/bin/sh", "-c", "trap '' INT; exec \"$@\"", "sh"};
  }
  command.insert(command.end(), {DEMO_RENDER_PROGRAM, "--data", SHOW_DATA_DIR});
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

// Each failure or stop while demo-render works: the program stops with a message and the
// code it gives, and leaves no process, no temporary file and no output file behind; but
// pictures written before a stop stay, each whole. A signal that was ignored when it
// started is ignored, and the run goes on to its end.
TEST_F(RenderFailureTest, StopsCleanlyLeavingNothing) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  // What happens once the moment has come.
  enum class Act { Nothing, InterruptProgram, InterruptGroup, Terminate, HangUpGroup, KillWorker };
  enum class Moment { Start, Encoding, FirstPass, Writing };
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    Launch launch;
    std::vector<std::string> environment;
    Moment moment;
    Act act;
    int code;
    std::vector<std::string> messages;
    std::vector<std::string> kept;  // in out/
    bool fakeFfmpeg = false;
  };
  const std::string missing = PathOf("missing").string() + "/v.mp4";
  const std::vector<std::string> video = {"--from",  "30",        "--to",  "150",
                                          "--video", "out/v.mp4", "--wav", "out/v.wav"};
  const std::vector<std::string> sound = {"--wav", "out/w.wav", "--music-rows", "out/r.txt"};
  const std::vector<std::string> wholeVideo = {"--video", "out/v.mp4"};
  const std::vector<std::string> pictures = {"--png", "out/pictures", "--every", "0.02"};
  const std::string interrupted = "demo-render: stopped by SIGINT";
  const Case cases[] = {
      {"SIGINT to the program",
       video,
       Launch::Plain,
       {},
       Moment::Encoding,
       Act::InterruptProgram,
       130,
       {interrupted},
       {}},
      {"SIGINT to the group (Ctrl-C)",
       video,
       Launch::Plain,
       {},
       Moment::Encoding,
       Act::InterruptGroup,
       130,
       {interrupted},
       {}},
      {"SIGTERM",
       video,
       Launch::Plain,
       {},
       Moment::Encoding,
       Act::Terminate,
       143,
       {"demo-render: stopped by SIGTERM"},
       {}},
      {"SIGHUP (the terminal closed)",
       video,
       Launch::Plain,
       {},
       Moment::Encoding,
       Act::HangUpGroup,
       129,
       {"demo-render: stopped by SIGHUP"},
       {}},
      {"SIGINT in the first pass of a video",
       wholeVideo,
       Launch::Plain,
       {},
       Moment::FirstPass,
       Act::InterruptGroup,
       130,
       {interrupted},
       {}},
      {"SIGINT while the soundtrack and the rows are written",
       sound,
       Launch::Plain,
       {},
       Moment::Writing,
       Act::InterruptGroup,
       130,
       {interrupted},
       {}},
      {"SIGINT while pictures are written",
       pictures,
       Launch::Plain,
       {},
       Moment::Writing,
       Act::InterruptGroup,
       130,
       {interrupted},
       {"pictures"}},
      {"SIGHUP under nohup",
       sound,
       Launch::Nohup,
       {},
       Moment::Writing,
       Act::HangUpGroup,
       0,
       {},
       {"r.txt", "w.wav"}},
      {"SIGINT to a job that ignores it",
       sound,
       Launch::IgnoringInterrupt,
       {},
       Moment::Writing,
       Act::InterruptGroup,
       0,
       {},
       {"r.txt", "w.wav"}},
      {"SIGTERM to a job that ignores SIGINT",
       sound,
       Launch::IgnoringInterrupt,
       {},
       Moment::Writing,
       Act::Terminate,
       143,
       {"demo-render: stopped by SIGTERM"},
       {}},
      {"an encoding process killed",
       video,
       Launch::Plain,
       {},
       Moment::Encoding,
       Act::KillWorker,
       1,
       {"demo-render: an encoding process (pid ", ") was killed by SIGKILL"},
       {}},
      {"an encoding process that throws",
       video,
       Launch::Plain,
       {"DEMO_RENDER_TEST_ENCODING_THROWS=1"},
       Moment::Start,
       Act::Nothing,
       1,
       {") failed: cannot start a thread (test hook)", "demo-render: an encoding process (pid ",
        ") ended with exit code 70"},
       {}},
      {"an encoder that fails",
       video,
       Launch::Plain,
       {},
       Moment::Start,
       Act::Nothing,
       1,
       {"demo-render: ffmpeg encoding segment ", "ended with exit code 1, saying: x264 refused"},
       {},
       true},
      {"an output folder that does not exist",
       {"--video", missing},
       Launch::Plain,
       {},
       Moment::Start,
       Act::Nothing,
       1,
       {"demo-render: the folder of " + missing + " does not exist"},
       {}},
      {"an output that is a folder",
       {"--video", "out"},
       Launch::Plain,
       {},
       Moment::Start,
       Act::Nothing,
       1,
       {"demo-render: out is a folder"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(PathOf("out"));
    std::filesystem::create_directories(PathOf("out"));
    const pid_t pid = Start(Command(c.launch, c.arguments), c.fakeFfmpeg, c.environment);
    const std::function<bool()> moments[] = {
        [] { return true; }, [&] { return Encoding(pid); },
        [&] { return Written(PathOf("tmp")) && !Encoding(pid); },
        [&] { return Written(PathOf("out")); }};
    ASSERT_TRUE(WaitFor(moments[static_cast<int>(c.moment)], std::chrono::seconds(120)))
        << "the moment never came";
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
      case Act::HangUpGroup:
        kill(-pid, SIGHUP);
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
    std::vector<std::string> left = Listing("out");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.kept) << "output files left";
    if (!std::filesystem::exists(PathOf("out/pictures"))) continue;
    for (const std::string& name : Listing("out/pictures")) {
      png_io::IndexedImage picture;
      EXPECT_EQ(name.front(), 't') << "a picture under a temporary name: " << name;
      EXPECT_EQ(png_io::ReadIndexed((PathOf("out/pictures") / name).string(), picture), "");
    }
  }
}

// A full disk where the output goes, or where the temporary files go: a small tmpfs in a
// mount namespace of the run's own (unshare), listed from inside before it goes away. A
// disk filled before the run fails an output only as it is finished: the WAV's last write
// (the whole of a short one waits in its buffer) and the rows, written at the end. The
// messages name the file asked for, never its temporary name.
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
    bool filled;  // before the run
    std::vector<std::string> arguments;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"out",
       "2m",
       false,
       {"--to", "40", "--wav", "out/w.wav"},
       {"demo-render: cannot write out/w.wav: no space left on device"}},
      {"out",
       "1m",
       true,
       {"--to", "10.01", "--wav", "out/w.wav"},
       {"demo-render: cannot write out/w.wav: no space left on device"}},
      {"out",
       "1m",
       true,
       {"--to", "12", "--music-rows", "out/r.txt"},
       {"demo-render: cannot write out/r.txt: no space left on device"}},
      {"out",
       "1m",
       true,
       {"--to", "11", "--png", "out", "--at", "10.5"},
       {"demo-render: cannot write out/t0010.500000.png"}},
      {"out",
       "2m",
       false,
       {"--to", "40", "--video", "out/v.mp4"},
       {"demo-render: ffmpeg storing the video ", "out/v.mp4", "No space left on device"}},
      {"tmp",
       "6m",
       false,
       {"--to", "40", "--video", "out/v.mp4"},
       {"demo-render: ffmpeg encoding segment ",
        "no space left on device in " + PathOf("tmp").string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full + " " + c.arguments[2] + (c.filled ? " filled" : ""));
    const std::string folder = PathOf(c.full).string();
    const std::string filler = folder + "/.filler";
    const std::string script =
        "mount -t tmpfs -o size=" + c.size + " tmpfs " + folder + " || exit 99; " +
        (c.filled ? "cat /dev/zero > " + filler + " 2> /dev/null; " : "") + "\"$@\"; code=$?; " +
        "rm -f " + filler + "; ls -A " + folder + " > listing.txt; exit $code";
    std::vector<std::string> command = {
        "/usr/bin/unshare",  "-rm",    "/bin/sh",     "-c",     script, "sh",
        DEMO_RENDER_PROGRAM, "--data", SHOW_DATA_DIR, "--from", "10"};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const pid_t pid = Start(command, false);
    EXPECT_EQ(Wait(pid), 1);
    const std::string err = ReadFile(PathOf("stderr.txt"));
    for (const std::string& message : c.messages) {
      EXPECT_NE(err.find(message), std::string::npos) << err;
    }
    EXPECT_EQ(err.find(".partial"), std::string::npos) << "a temporary name told: " << err;
    EXPECT_EQ(GroupProcesses(pid), std::vector<std::string>{}) << "processes left";
    EXPECT_EQ(ReadFile(PathOf("listing.txt")), "") << "files left on the full disk";
    EXPECT_EQ(Listing("tmp"), std::vector<std::string>{}) << "temporary files left";
    EXPECT_EQ(Listing("out"), std::vector<std::string>{}) << "output files left";
  }
}

// The bar on a terminal: each share drawn (as "[####....]  42%") at least as far as the
// one before, from one phase to the next, and full at the end; after a stop it ends as it
// stood, never full above the message.
TEST_F(RenderFailureTest, ProgressOnATerminalOnlyMovesOnAndIsFullOnlyAtTheEnd) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "to the end");
    int terminal = -1, side = -1;
    ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    std::string drawn;
    std::thread reader([&] {
      char buffer[4096];
      for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) drawn.append(buffer, n);
    });
    const pid_t pid = Start(Command(Launch::Plain, {"--from", "30", "--to", "50", "--size",
                                                    "640x480", "--video", "out/v.mp4"}),
                            false, {}, side);
    close(side);
    if (stopped) {
      ASSERT_TRUE(WaitFor([&] { return Encoding(pid); }, std::chrono::seconds(120)));
      kill(-pid, SIGINT);
    }
    EXPECT_EQ(Wait(pid), stopped ? 130 : 0);
    reader.join();  // the terminal reads as ended once every process has closed it
    close(terminal);

    std::vector<int> shares;
    std::vector<std::string> phases;
    for (const auto& [share, phase] : DrawnBars(drawn)) {
      shares.push_back(share);
      if (phases.empty() || phases.back() != phase) phases.push_back(phase);
    }
    ASSERT_FALSE(shares.empty()) << drawn;
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << drawn;
    if (stopped) {
      EXPECT_LT(shares.back(), 100) << drawn;
      EXPECT_GT(drawn.find("demo-render: stopped by SIGINT"), drawn.rfind('%')) << drawn;
    } else {
      EXPECT_EQ(shares.back(), 100);
      EXPECT_EQ(phases, (std::vector<std::string>{"finding", "encoding", "storing"}));
    }
  }
}

}  // namespace
