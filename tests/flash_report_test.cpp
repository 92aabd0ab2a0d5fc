#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_machine.h"

namespace {

struct Outcome {
  int code;
  std::string out;
};

// A line of the report: a stretch over the limit.
struct Stretch {
  std::string scene;
  double from, to, worst;
  std::string kind;
};

std::vector<Stretch> Stretches(const std::string& report) {
  std::vector<Stretch> stretches;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    char scene[128], kind[16];
    Stretch s;
    if (std::sscanf(line.c_str(), "%127s %lf s to %lf s: %lf flashes a second at worst (%15[a-z])",
                    scene, &s.from, &s.to, &s.worst, kind) == 5) {
      s.scene = scene;
      s.kind = kind;
      stretches.push_back(s);
    }
  }
  return stretches;
}

bool Gentle(const std::string& report) {
  return report.find("flash report: nothing over the limit") != std::string::npos &&
         Stretches(report).empty();
}

class FlashReportTest : public TestMachine {
 protected:
  Outcome Run(const std::string& arguments) const {
    const std::filesystem::path out = dataDirectory() / "report.txt";
    const std::string command = "cd " + dataDirectory().string() + " && " + DEMO_RENDER_PROGRAM +
                                " --data " + SHOW_DATA_DIR + " " + arguments + " > " +
                                out.string() + " 2> /dev/null";
    const int status = std::system(command.c_str());
    std::ifstream in(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
  }
};

TEST_F(FlashReportTest, TheShowFlashesTooOftenInItsScenes) {
  const Outcome normal = Run("--flash-report");
  ASSERT_EQ(normal.code, 0);
  const std::vector<Stretch> stretches = Stretches(normal.out);
  for (const char* scene : {"PlayWordMontage", "PlayRotozoomer", "PlayPictureAnimation"}) {
    const bool found = std::any_of(stretches.begin(), stretches.end(), [&](const Stretch& s) {
      return s.scene.find(scene) != std::string::npos && s.worst > 3 && s.to > s.from;
    });
    EXPECT_TRUE(found) << scene << "\n" << normal.out;
  }
  for (const Stretch& s : stretches) {
    EXPECT_EQ(s.scene.find("PlayOpeningTitles"), std::string::npos) << normal.out;
    EXPECT_EQ(s.scene.find("PlayClosingTexts"), std::string::npos) << normal.out;
  }
}

TEST_F(FlashReportTest, TheGentleShowDoesNot) {
  const Outcome gentle = Run("--flash-report --gentle");
  ASSERT_EQ(gentle.code, 0);
  EXPECT_TRUE(Gentle(gentle.out)) << gentle.out;
}

// The same counter reads any video: our export read back through ffmpeg is reported as the
// show was, and the gentle export has nothing over the limit, also at a size that is no
// whole multiple of the picture, where the scaler and the reading back blend neighbouring
// pixels.
TEST_F(FlashReportTest, AVideoReadBackIsReportedAsItsFrames) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string span = " --size 640x480 --from 40 --to 46";
  const Outcome shown = Run("--flash-report --video normal.mp4" + span);
  ASSERT_EQ(shown.code, 0);
  const Outcome read = Run("--flash-report-of normal.mp4");
  ASSERT_EQ(read.code, 0);
  const std::vector<Stretch> frames = Stretches(shown.out), video = Stretches(read.out);
  ASSERT_FALSE(frames.empty()) << shown.out;
  ASSERT_EQ(frames.size(), video.size()) << shown.out << read.out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The video's clock starts at the span's start; a lossy picture may shift a transition
    // by a frame or two, and a second's count by one.
    EXPECT_NEAR(video[i].from + 40, frames[i].from, 3.0 / 70) << read.out;
    EXPECT_NEAR(video[i].to + 40, frames[i].to, 3.0 / 70) << read.out;
    EXPECT_NEAR(video[i].worst, frames[i].worst, 0.5) << read.out;
    EXPECT_EQ(video[i].kind, frames[i].kind);
  }
  ASSERT_EQ(Run("--gentle --video gentle.mp4 --size 720x540 --from 40 --to 46").code, 0);
  const Outcome gentle = Run("--flash-report-of gentle.mp4");
  ASSERT_EQ(gentle.code, 0);
  EXPECT_TRUE(Gentle(gentle.out)) << gentle.out;
}

// A row of --gentle-figures' table: a scene, and for the gentle mode and for ffmpeg's filter
// the share of pixels changed and the PSNR (infinite where the pictures are the same).
struct FigureRow {
  std::string scene;
  double changed[2], psnr[2];
};

std::vector<FigureRow> FigureRows(const std::string& figures) {
  std::vector<FigureRow> rows;
  std::istringstream lines(figures);
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::istringstream words(line);
    FigureRow row;
    words >> row.scene;
    bool read = true;
    for (int i = 0; i < 2 && read; ++i) {
      std::string psnr, unit;
      read = static_cast<bool>(words >> row.changed[i] >> unit >> psnr);
      row.psnr[i] = psnr == "identical" ? INFINITY : std::atof(psnr.c_str());
      if (psnr != "identical") words >> unit;
    }
    if (read) rows.push_back(row);
  }
  return rows;
}

// A flash report's lines, to its total, without the show's own lines after it.
std::string ReportOf(const std::string& out) {
  const std::size_t total = out.find("flash report: ");
  return total == std::string::npos ? out : out.substr(0, out.find('\n', total) + 1);
}

// The section of the figures after `title`, to the next empty line.
std::string Section(const std::string& figures, const std::string& title) {
  const std::size_t at = figures.find(title + "\n");
  if (at == std::string::npos) return {};
  const std::size_t from = at + title.size() + 1;
  return figures.substr(from, figures.find("\n\n", from) - from);
}

// Both filters are given the show's pictures at the display's refreshes: the gentle mode's
// flashes are those of --gentle --flash-report, the show's those of --flash-report; it acts
// in the rotozoomer only, and leaves the scene before it as it was.
TEST_F(FlashReportTest, TheGentleModeBesideFfmpegsFilter) {
  if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const std::string span = " --from 36 --to 44";
  const Outcome figures = Run("--gentle-figures" + span);
  ASSERT_EQ(figures.code, 0) << figures.out;
  const std::vector<FigureRow> rows = FigureRows(figures.out.substr(figures.out.find("scene")));
  ASSERT_EQ(rows.size(), 3u) << figures.out;
  EXPECT_EQ(rows[0].scene, "PlayMirrorMorph");
  EXPECT_EQ(rows[0].changed[0], 0);
  EXPECT_EQ(rows[0].psnr[0], INFINITY);
  EXPECT_EQ(rows[1].scene, "PlayRotozoomer");
  EXPECT_EQ(rows[2].scene, "all");
  for (int filter = 0; filter < 2; ++filter) {
    EXPECT_GT(rows[1].changed[filter], 1) << figures.out;
    EXPECT_LT(rows[1].psnr[filter], 40) << figures.out;
    EXPECT_LT(rows[2].changed[filter], rows[1].changed[filter]) << figures.out;
  }
  const std::string ffmpegs = Section(figures.out, "ffmpeg's photosensitivity filter:");
  EXPECT_NE(ffmpegs.find("flash report: "), std::string::npos) << figures.out;
  for (const auto& [title, arguments] : {std::pair{"the show:", "--flash-report"},
                                         {"the gentle mode:", "--gentle --flash-report"}}) {
    const Outcome alone = Run(std::string(arguments) + span);
    ASSERT_EQ(alone.code, 0);
    EXPECT_EQ(Section(figures.out, title) + "\n", ReportOf(alone.out)) << arguments;
  }
}

}  // namespace
