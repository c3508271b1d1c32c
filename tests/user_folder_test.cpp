// A program that a test runs as another user runs from a copy that the user can reach, wherever
// the build lies and whatever TMPDIR says.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testkit/run_program.h"
#include "testkit/user_folder.h"

namespace {

// The same uid owns the folder and runs the program, so the first test checks access as the user
// the folder was made for.
constexpr uid_t user = 54329;

// A folder of root's own, 0700 as mktemp -d makes it: where a clone in root's home lies.
class RootsFolder {
public:
  // mkdtemp writes the name it picks over the X's in place. On failure path_ stays empty, which
  // the tests assert against and the destructor skips.
  RootsFolder() {
    std::string name = testing::TempDir() + "rftools-roots-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~RootsFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  // A copy would hold the same path, and whichever went first would remove the folder under the
  // other.
  RootsFolder(const RootsFolder&) = delete;
  RootsFolder& operator=(const RootsFolder&) = delete;
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// A macro, since GTEST_SKIP returns from the function it stands in: from a helper it would not end
// the test.
#define SKIP_UNLESS_ROOT()                                                                         \
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user"

TEST(UserFolder, RunsAProgramThatLiesWhereTheUserCannotGo) {
  SKIP_UNLESS_ROOT();
  const RootsFolder roots;
  ASSERT_FALSE(roots.path().empty());
  const std::string hidden = roots.path() + "/rfquery";
  std::filesystem::copy_file(RFQUERY_PATH, hidden);
  test::RunOptions as_user;
  as_user.uid = user;
  // Without this failure, the copy's success below would prove nothing.
  EXPECT_NE(test::run_program({hidden, "--version"}, as_user).status, 0) << "out of its reach";

  // Declared outside the block so that the path outlives the folder and can be looked up after its
  // destructor.
  std::string place;
  {
    test::UserFolder folder(user);
    place = folder.path();
    const std::string copy = folder.copy_of(hidden);
    ASSERT_FALSE(copy.empty()) << folder.why_not();
    const test::RunResult run = test::run_program({copy, "--version"}, as_user);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "rfquery " RFTOOLS_VERSION "\n");
    EXPECT_TRUE(test::user_may(user, place, W_OK)) << "its own, to make files in";
  }
  EXPECT_FALSE(std::filesystem::exists(place)) << "removed when it goes";
}

TEST(UserFolder, LiesOutsideATmpdirThatTheUserCannotEnter) {
  SKIP_UNLESS_ROOT();
  const RootsFolder roots;
  ASSERT_FALSE(roots.path().empty());
  const char* was = std::getenv("TMPDIR");
  // Copied because setenv may invalidate what getenv returned; was still tells unset from empty.
  const std::string kept = was != nullptr ? was : "";
  setenv("TMPDIR", roots.path().c_str(), 1);
  test::UserFolder folder(user);
  // Put back before any assertion can return early and leave later tests with this TMPDIR.
  if (was != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_FALSE(folder.path().empty()) << folder.why_not();
  EXPECT_FALSE(folder.path().starts_with(roots.path())) << folder.path();
  EXPECT_FALSE(folder.copy_of(RFSIM_PATH).empty()) << folder.why_not();
}

} // namespace
