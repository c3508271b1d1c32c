// --list-ports on made-up devices: each tool runs in a private mount namespace whose /dev is a
// folder of the test's, so that the machine's own devices are neither listed nor touched, and
// inotify on the made-up devices shows that the tool opened none of them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/param_name.h"
#include "testkit/run_program.h"

namespace {

namespace fs = std::filesystem;

// A /dev of made-up devices, and a watch on each of them.
class FakeDev {
public:
  // `directories` and `files` are made under /dev's names, as no device at all.
  explicit FakeDev(const std::vector<std::string>& devices,
                   const std::vector<std::pair<std::string, std::string>>& by_id,
                   const std::vector<std::string>& directories = {},
                   const std::vector<std::string>& files = {})
      : root_(testing::TempDir() + "fake-dev-" + std::to_string(getpid()) + "-" +
              std::to_string(count_++)),
        sys_(root_ + "-sys"), watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    fs::remove_all(root_);
    fs::remove_all(sys_);
    fs::create_directories(root_ + "/serial/by-id");
    // The namespace's /sys/dev/char says that the made-up devices' numbers (those of
    // /dev/full) are a serial driver's terminal: a tty with a device behind it.
    fs::create_directories(sys_ + "/1:7/device");
    fs::create_symlink("../../class/tty", sys_ + "/1:7/subsystem");
    fs::create_directories(sys_ + "/1:3");
    fs::create_symlink("../../class/mem", sys_ + "/1:3/subsystem");
    for (const std::string& name : devices) {
      const std::string path = root_ + "/" + name;
      // A character device where the test may make one, a plain file otherwise; either way
      // nothing real is behind it. "null" and "zero..." have the numbers of /dev/null, no
      // terminal's.
      const bool no_tty = name == "null" || name.rfind("zero", 0) == 0;
      if (mknod(path.c_str(), S_IFCHR | 0660, no_tty ? makedev(1, 3) : makedev(1, 7)) != 0) {
        std::ofstream(path) << "";
        character_devices_ = false;
      }
      inotify_add_watch(watch_, path.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY);
    }
    for (const std::string& name : directories)
      fs::create_directories(root_ + "/" + name);
    for (const std::string& name : files)
      std::ofstream(root_ + "/" + name) << "";
    for (const auto& [name, target] : by_id)
      fs::create_symlink(target, root_ + "/serial/by-id/" + name);
  }
  ~FakeDev() {
    close(watch_);
    fs::remove_all(root_);
    fs::remove_all(sys_);
  }
  FakeDev(const FakeDev&) = delete;
  FakeDev& operator=(const FakeDev&) = delete;

  const std::string& root() const { return root_; }
  const std::string& sys() const { return sys_; }
  /// Whether the devices are character devices, not plain files in their place.
  bool character_devices() const { return character_devices_; }
  /// Whether anything opened, read or wrote a made-up device since the start.
  bool touched() const {
    char events[4096];
    return read(watch_, events, sizeof events) > 0;
  }

private:
  static inline int count_ = 0;
  std::string root_;
  std::string sys_;
  int watch_;
  bool character_devices_ = true;
};

// Runs `argv` with `dev` as its /dev (and its /sys/dev/char).
test::RunResult run_with_dev(const FakeDev& dev, const std::vector<std::string>& argv) {
  std::vector<std::string> command = {
      UNSHARE_PATH,
      "--mount",
      "--propagation",
      "private",
      "/bin/sh",
      "-c",
      "mount --bind \"$0\" /dev && mount --bind \"$1\" /sys/dev/char && shift && exec \"$@\"",
      dev.root(),
      dev.sys()};
  command.insert(command.end(), argv.begin(), argv.end());
  return test::run_program(command);
}

#define SKIP_UNLESS_NAMESPACES()                                                                   \
  if (geteuid() != 0 || std::string(UNSHARE_PATH).empty())                                         \
  GTEST_SKIP() << "needs root and unshare(1) for a private mount namespace"

const std::vector<std::string> devices = {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2",
                                          "ttyACM0", "ttyS0",   "ttyS7",    "null"};
const std::vector<std::pair<std::string, std::string>> by_id = {
    {"usb-FTDI_FT231X_USB_UART_D30A1B2C-if00-port0", "../../ttyUSB1"},
    {"usb-Arduino_Uno_7563331-if00", "../../ttyACM0"},
    {"usb-Unplugged_Adapter-if00-port0", "../../ttyUSB9"}, // its device is gone
};
const std::string listing = "/dev/serial/by-id/usb-Arduino_Uno_7563331-if00 -> /dev/ttyACM0\n"
                            "/dev/serial/by-id/usb-FTDI_FT231X_USB_UART_D30A1B2C-if00-port0 -> "
                            "/dev/ttyUSB1\n"
                            "/dev/ttyUSB0\n/dev/ttyUSB1\n/dev/ttyUSB2\n/dev/ttyUSB10\n"
                            "/dev/ttyACM0\n"
                            "S0 -> /dev/ttyS0\nUSB0 -> /dev/ttyUSB0\nUSB1 -> /dev/ttyUSB1\n";

struct ListCase {
  const char* name;
  std::vector<std::string> argv;
};

class ListPorts : public testing::TestWithParam<ListCase> {};

TEST_P(ListPorts, ListsTheDevicesPresentAndOpensNone) {
  SKIP_UNLESS_NAMESPACES();
  FakeDev dev(devices, by_id);
  const test::RunResult run = run_with_dev(dev, GetParam().argv);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  if (!dev.character_devices()) GTEST_SKIP() << "no character devices can be made here";
  EXPECT_EQ(run.out, listing);
  EXPECT_FALSE(dev.touched()) << "a device was opened";
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ListPorts,
    testing::Values(ListCase{"RfqueryShort", {RFQUERY_PATH, "-L"}},
                    ListCase{"RfqueryAfterThePort", {RFQUERY_PATH, "USB0", "3", "--list-ports"}},
                    ListCase{"RfconfigAlone", {RFCONFIG_PATH, "--list-ports"}},
                    ListCase{"RfsendAmongOrders", {RFSEND_PATH, "USB1", "3", "-L", "atwr"}}),
    test::ByName());

TEST(ListPorts, EndsWith0WhenThereAreNone) {
  SKIP_UNLESS_NAMESPACES();
  FakeDev dev({"null", "ttyS1x"}, {});
  const test::RunResult run = run_with_dev(dev, {RFQUERY_PATH, "-L"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// What only looks like a serial device by its name is none: a folder, a plain file. A device
// whose name a shell would split or expand is quoted, so that the first word of each line is
// still a port to give.
TEST(ListPorts, ListsCharacterDevicesOnlyAndQuotesANameAShellWouldSplit) {
  SKIP_UNLESS_NAMESPACES();
  FakeDev dev({"ttyUSB0", "ttyUSB 4", "ttyACM1", "ttyACM$x", "ttyACM'2"},
              {{"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB 4"},
               {"usb-My Adapter-if00", "../../ttyUSB0"},
               {"usb-A_Folder-if00", "../../ttyACM0"},
               {"usb-A_File-if00", "../../ttyUSB"}},
              {"ttyACM0"}, {"ttyUSB", "ttyUSB 3"});
  if (!dev.character_devices()) GTEST_SKIP() << "no character devices can be made here";
  const test::RunResult run = run_with_dev(dev, {RFQUERY_PATH, "-L"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> '/dev/ttyUSB 4'\n"
            "'/dev/serial/by-id/usb-My Adapter-if00' -> /dev/ttyUSB0\n"
            "'/dev/ttyUSB 4'\n/dev/ttyUSB0\n"
            "'/dev/ttyACM$x'\n'/dev/ttyACM'\\''2'\n/dev/ttyACM1\n"
            "USB0 -> /dev/ttyUSB0\n");
  EXPECT_FALSE(dev.touched()) << "a device was opened";
}

// A device of a serial name that is no terminal (a link to /dev/null, a by-id link to it, a
// node with /dev/null's numbers) is no serial port.
TEST(ListPorts, ListsOnlyTheDevicesOfASerialDriver) {
  SKIP_UNLESS_NAMESPACES();
  FakeDev dev({"null", "ttyUSB0", "zero-ttyACM"},
              {{"usb-Null_Device-if00", "../../null"}, {"usb-Real_Adapter-if00", "../../ttyUSB0"}});
  if (!dev.character_devices()) GTEST_SKIP() << "no character devices can be made here";
  fs::create_symlink("null", dev.root() + "/ttyUSB8");
  fs::rename(dev.root() + "/zero-ttyACM", dev.root() + "/ttyACM3");
  fs::create_symlink("null", dev.root() + "/ttyS1");
  const test::RunResult run = run_with_dev(dev, {RFQUERY_PATH, "-L"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "/dev/serial/by-id/usb-Real_Adapter-if00 -> /dev/ttyUSB0\n/dev/ttyUSB0\n"
                     "USB0 -> /dev/ttyUSB0\n");
  EXPECT_FALSE(dev.touched()) << "a device was opened";
}

TEST(ListPorts, NamesNoPortWhoseDeviceIsNone) {
  SKIP_UNLESS_NAMESPACES();
  FakeDev dev({"ttyS1"}, {}, {"ttyUSB0"}, {"ttyUSB1", "ttyS0"});
  if (!dev.character_devices()) GTEST_SKIP() << "no character devices can be made here";
  const test::RunResult run = run_with_dev(dev, {RFQUERY_PATH, "-L"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "S1 -> /dev/ttyS1\n");
}

} // namespace
