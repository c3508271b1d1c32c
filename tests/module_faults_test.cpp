// Nodes that fail as real ones do, on the simulated clock: a late answer, an answer twice after a
// lost acknowledgement, new values at a given moment, a spell out of range, a cyclic sleeper;
// then the options that ask for them, through rfsim itself.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rfsim/module.h"
#include "rfsim/options.h"
#include "support/host_line.h"
#include "support/module_frames.h"
#include "support/module_host.h"
#include "support/param_name.h"
#include "support/read_file.h"
#include "support/remote_frames.h"
#include "testkit/run_program.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using rfsim::Time;
using test::at;
using test::bytes;
using test::from;
using test::Host;
using test::my;
using test::node;
using test::remote;
using test::remote_response;
// Goes with the remote sets below (NI and SM); the remote reads are sent without it.
constexpr int apply = test::apply;

// A frame that reached the host, and how long after the request.
struct Came {
  // Simulated time, not the machine's, so a test can ask for exactly 30 ms and get the same result
  // on a slow machine.
  std::chrono::nanoseconds after;
  std::string frame;
};

// API mode 1, so requests and answers are unescaped frames; that is why the helpers below pass
// false for escaping.
Settings network(int nodes, const rfsim::NodeFaults& faults) {
  Settings settings = test::api(1);
  settings.nodes = nodes;
  settings.faults = faults;
  return settings;
}

// Sends one frame at the host's time and follows the module for `span`.
std::vector<Came> ask(Host& host, const std::string& request,
                      std::chrono::nanoseconds span = 300ms) {
  // Taken before the send, so whatever simulated time passes from there on counts in `after`.
  const Time sent = host.now;
  host.send(rfsim::api::frame(request, false));
  std::vector<Came> came;
  // Follows the module for the whole span even when the answer comes early, so the next request in
  // a test starts about one span later; the timelines below rely on it. Frames are looked for in
  // one arrival at a time, so each must arrive whole, and frames of one arrival share its time.
  for (const test::Arrival& arrival : host.follow(span)) {
    for (std::string& frame : test::frames_in(arrival.bytes, false))
      came.push_back({arrival.at - sent, std::move(frame)});
  }
  return came;
}

// Drops the times, for tests where only the content and order of the frames matter.
std::vector<std::string> frames(const std::vector<Came>& came) {
  std::vector<std::string> only;
  for (const Came& each : came)
    only.push_back(each.frame);
  return only;
}

// Lets the simulated clock run to `moment` after start.
void until(Host& host, std::chrono::nanoseconds moment) {
  // The span is what remains from the host's present time to the moment, so a test must name its
  // moments in rising order, each later than the end of the requests before it.
  host.follow(moment - (host.now - Time{}));
}

// The NIs that a discovery finds.
std::vector<std::string> discovered(Host& host) {
  // The 3 s outlast the discovery time of a module with its factory NT: 19 hex is 25 tenths of a
  // second, 2.5 s.
  std::vector<std::string> found;
  for (const Came& each : ask(host, at("ND", 9), 3s)) {
    // An ND answer holds type, frame id, command and status (5 bytes), then MY (2), SH (4), SL (4)
    // and the signal strength (1), so the NI starts at byte 16. The subtraction of 17 leaves out
    // the zero byte that ends it. The closing answer of a discovery carries no node and is too
    // short to pass the test.
    if (each.frame.size() > 16) found.emplace_back(each.frame.substr(16, each.frame.size() - 17));
  }
  return found;
}

// The status of a remote command response (0x97) follows the type, the frame id, the 8-byte and
// 2-byte addresses and the two letters of the command: 1 + 1 + 8 + 2 + 2 = byte 14. The checked
// at() makes a shorter frame fail the test instead of reading past its end.
std::string status_of(const Came& came) { return std::string(1, came.frame.at(14)); }

// The delay of 2500 ms adds to the usual 30 ms of the radio, so node 2 answers after 2530 ms,
// which is why this request is followed for 3 s. Node 1 shows the 30 ms alone.
TEST(LateNode, AnswersThatMuchAfterTheRadioDelayAndTheOthersOnTime) {
  Host host(network(2, {.late = {{2, 2500ms}}}));
  const std::vector<Came> late = ask(host, remote(node(2), "NI", 1), 3s);
  ASSERT_EQ(late.size(), 1U);
  EXPECT_EQ(late[0].frame, remote_response(from(2), "NI", 1, 0, "NODE2"));
  EXPECT_EQ(late[0].after, 2530ms);
  const std::vector<Came> on_time = ask(host, remote(node(1), "NI", 2));
  ASSERT_EQ(on_time.size(), 1U);
  EXPECT_EQ(on_time[0].after, 30ms);
}

TEST(TwiceNode, AnswersEveryRemoteCommandTwiceWithTheSameFrameId) {
  Host host(network(2, {.twice = {2}}));
  const std::vector<Came> read = ask(host, remote(node(2), "NI", 7));
  // The size is settled here, since the two copies are indexed next.
  ASSERT_EQ(frames(read),
            std::vector<std::string>(2, remote_response(from(2), "NI", 7, 0, "NODE2")));
  // The second copy came with the radio's retry, a few milliseconds after the first.
  EXPECT_GT(read[1].after, read[0].after);
  EXPECT_LT(read[1].after - read[0].after, 10ms);
  // A set is carried out on each copy: the same value, and the same answer.
  EXPECT_EQ(frames(ask(host, remote(my(2), "NI", 8, apply, "Twice"))),
            std::vector<std::string>(2, remote_response(from(2), "NI", 8, 0)));
  // Read from the simulated node itself, not by another request, which would be answered twice as
  // well.
  EXPECT_EQ(host.module.network().node(2)->value("NI"), "Twice");
  // The radio got its acknowledgement in the end: one TX status, a success.
  EXPECT_EQ(frames(ask(host, bytes({0x01, 9, 0x00, 0x02, 0x00}) + "data")),
            std::vector<std::string>{bytes({0x89, 9, 0})});
  // The fault belongs to node 2 alone.
  EXPECT_EQ(frames(ask(host, remote(node(1), "NI", 10))).size(), 1U) << "node 1 answers once";
  bool said = false;
  // The text must match in full; one such note among all those taken is enough.
  for (const rfsim::Note& note : host.module.take_notes())
    said = said || note.text == "delivered again: the acknowledgement of node 2 was lost";
  EXPECT_TRUE(said);
}

// Node 2 leaves the network by changing its own ID from 3332 to 2001, and can be reached again
// once the local module has the same ID.
TEST(MovingNode, TakesItsNewValueAtItsMomentAndIsOutOfReachUntilTheLocalModuleFollows) {
  Host host(network(2, {.moves = {{2, 1000ms, "ID", "2001"}}}));
  EXPECT_EQ(frames(ask(host, remote(node(2), "ID", 1))),
            std::vector<std::string>{remote_response(from(2), "ID", 1, 0, bytes({0x33, 0x32}))});
  until(host, 1000ms);
  const std::vector<Came> gone = ask(host, remote(node(2), "ID", 2));
  ASSERT_EQ(gone.size(), 1U);
  // A failure is expected under node(2), the address as the request gave it, with status 4; an
  // answer from the node itself is expected under from(2).
  EXPECT_EQ(gone[0].frame, remote_response(node(2), "ID", 2, 4));
  EXPECT_EQ(gone[0].after, 100ms) << "after the radio's retries";
  EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE1"});
  // Only the local module changes here, so it now shares its ID with node 2 and no longer with
  // node 1.
  ask(host, at("ID", 3, bytes({0x20, 0x01})));
  EXPECT_EQ(frames(ask(host, remote(node(2), "ID", 4))),
            std::vector<std::string>{remote_response(from(2), "ID", 4, 0, bytes({0x20, 0x01}))});
}

// The spell takes in its first moment but not its last: node 2 is gone at exactly 500 ms and back
// at exactly 4500 ms. In between, two requests of 300 ms and a discovery of 3 s run from 500 to
// about 4100 ms, so all three fall inside the spell.
TEST(AwayNode, IsOutOfRangeFromItsFirstMomentToItsLast) {
  Host host(network(3, {.away = {{2, 500ms, 4500ms}}}));
  EXPECT_EQ(status_of(ask(host, remote(node(2), "SL", 1)).at(0)), std::string(1, '\0'));
  until(host, 500ms);
  const std::vector<Came> away = ask(host, remote(node(2), "SL", 2));
  ASSERT_EQ(away.size(), 1U);
  EXPECT_EQ(away[0].frame, remote_response(node(2), "SL", 2, 4));
  EXPECT_EQ(away[0].after, 100ms);
  // A TX request to the 16-bit address 2 fails too: its TX status (0x89) repeats frame id 3 and
  // gives 1, no acknowledgement.
  EXPECT_EQ(frames(ask(host, bytes({0x01, 3, 0x00, 0x02, 0x00}) + "data")),
            std::vector<std::string>{bytes({0x89, 3, 1})});
  EXPECT_EQ(discovered(host), (std::vector<std::string>{"NODE1", "NODE3"}));
  until(host, 4500ms);
  EXPECT_EQ(discovered(host), (std::vector<std::string>{"NODE1", "NODE2", "NODE3"}));
  EXPECT_EQ(status_of(ask(host, remote(node(2), "SL", 4)).at(0)), std::string(1, '\0'));
}

// Node 2 sleeps 1 s, then is awake 0.5 s, from start: asleep in [0, 1), [1.5, 2.5), [3, 4) s ...
rfsim::NodeFaults sleeper() { return {.sleepers = {{2, 100, 500}}}; }

TEST(SleepingNode, IsHeldForUntilItWakesAndAnswersAtOnceWhileAwake) {
  Host host(network(2, sleeper()));
  until(host, 100ms);
  // Sent at 100 ms, 900 ms before the node wakes at 1 s; with the radio's 30 ms the answer is due
  // after 930 ms, just within the span of 1 s.
  const std::vector<Came> held = ask(host, remote(node(2), "SL", 1), 1s);
  ASSERT_EQ(held.size(), 1U);
  EXPECT_EQ(held[0].frame, remote_response(from(2), "SL", 1, 0, bytes({0x40, 0xB0, 0, 2})));
  EXPECT_GE(held[0].after, 930ms) << "it woke at 1 s and took its radio delay";
  EXPECT_LT(held[0].after, 940ms);
  // The span before ended at about 1.1 s and the node is awake until 1.5 s, so nothing is held.
  // Its SP reads 64 hex, 100 units of 10 ms, the 1 s it sleeps.
  const std::vector<Came> awake = ask(host, remote(node(2), "SP", 2));
  EXPECT_EQ(frames(awake),
            std::vector<std::string>{remote_response(from(2), "SP", 2, 0, bytes({0, 0x64}))});
  EXPECT_EQ(awake.at(0).after, 30ms);
}

TEST(SleepingNode, AnswersADiscoveryOnlyWhenAwake) {
  Host host(network(2, sleeper()));
  // At 1.6 s the node is 0.1 s into its second sleep. It wakes at 2.5 s, while the discovery still
  // runs, and is not found all the same: a discovery is not held for a sleeper as a remote command
  // is.
  until(host, 1600ms);
  EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE1"});
  // With a cycle of 1.5 s, 5.5 s is the very moment the node wakes for the fourth time.
  until(host, 5500ms);
  EXPECT_EQ(discovered(host), (std::vector<std::string>{"NODE1", "NODE2"}));
}

TEST(SleepingNode, FailsARequestItSleepsThroughTheParentsHoldTime) {
  Host host(network(2, sleeper()));
  // The local module's SP of 100 ms: it holds a frame for 250 ms.
  ask(host, at("SP", 1, bytes({0, 0x0A})));
  // The node falls asleep at 3 s and wakes at 4 s, but the local module gives up at 3.25 s, two
  // and a half times its own SP.
  until(host, 3000ms);
  const std::vector<Came> failed = ask(host, remote(node(2), "SL", 2), 1s);
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_EQ(failed[0].frame, remote_response(node(2), "SL", 2, 4));
  EXPECT_EQ(failed[0].after, 250ms);
  // A TX request is held the same way, and fails the same way.
  until(host, 6000ms);
  EXPECT_EQ(frames(ask(host, bytes({0x01, 3, 0x00, 0x02, 0x00}) + "data", 1s)),
            std::vector<std::string>{bytes({0x89, 3, 1})});
}

// The set goes out at 1 s, as the node wakes, so it is answered without being held. At 1.6 s the
// old cycle would have it asleep until 2.5 s; an answer after 30 ms shows that the cycle has
// stopped.
TEST(SleepingNode, WakesForGoodWithSm0) {
  Host host(network(2, sleeper()));
  until(host, 1000ms);
  EXPECT_EQ(frames(ask(host, remote(node(2), "SM", 1, apply, bytes({0})))),
            std::vector<std::string>{remote_response(from(2), "SM", 1, 0)});
  until(host, 1600ms);
  EXPECT_EQ(ask(host, remote(node(2), "SL", 2)).at(0).after, 30ms);
}

// Every fault at once on a noisy channel: the same seed, the same run.
TEST(NodeFaults, ARunIsTheSameForTheSameSeed) {
  // Returns one text of all frames with their times, so that comparing two runs compares content,
  // order and timing at once.
  const auto run = [](std::uint64_t seed) {
    Settings settings = network(6, {.late = {{1, 400ms}},
                                    .twice = {2},
                                    .moves = {{3, 700ms, "CH", "F"}},
                                    .away = {{4, 200ms, 900ms}},
                                    .sleepers = {{5, 30, 20}}});
    settings.radio_loss_percent = 20;
    settings.seed = seed;
    Host host(settings);
    std::vector<Came> all;
    // 24 requests of 50 ms make 1.2 s, enough to pass the move at 700 ms and both ends of the
    // spell from 200 to 900 ms. An answer that outlasts its span, such as those of node 1, which
    // come 400 ms late, is recorded under a later request, with its time counted from that one.
    for (int round = 0; round < 4; ++round) {
      for (int k = 1; k <= 6; ++k) {
        // Frame ids run from 1 to 36 without a repeat, and none is 0, which would ask for no
        // answer.
        for (Came& came : ask(host, remote(node(k), "SL", 10 * round + k), 50ms))
          all.push_back(std::move(came));
      }
    }
    std::ostringstream text;
    for (const Came& came : all)
      text << came.after.count() << ' ' << came.frame << '\n';
    return text.str();
  };
  EXPECT_EQ(run(7), run(7));
  // Shows that the seed does steer the run; otherwise the line above would hold for any seed.
  EXPECT_NE(run(7), run(8));
}

// The options, as rfsim takes them.
bool parse(std::vector<std::string> args, rfsim::Options& options, std::string& error) {
  // The program's name goes in before any pointer is taken, since an insertion can move the
  // strings that argv points to.
  args.insert(args.begin(), "rfsim");
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  // The array ends in a null pointer, as main's does; the count passed on leaves it out.
  argv.push_back(nullptr);
  return rfsim::parse_options(static_cast<int>(args.size()), argv.data(), options, error);
}

// Gives the options both as two arguments and joined by "=", and repeats them: later ones add to
// the earlier, in the order given.
TEST(FaultOptions, AreTakenAgainForMoreNodes) {
  rfsim::Options options;
  std::string error;
  ASSERT_TRUE(parse({"--nodes=9", "--late-node", "2:3000", "--late-node=9:1", "--twice-node=1,3",
                     "--twice-node", "4", "--moving-node", "5:2500:id=2001",
                     "--moving-node=5:0:NI=Roof top", "--away-node", "6:1000:5000",
                     "--sleeping-node", "7:268000:65535", "--sleeping-node=8:10:1"},
                    options, error))
      << error;
  const rfsim::NodeFaults& faults = options.settings.faults;
  ASSERT_EQ(faults.late.size(), 2U);
  EXPECT_EQ(faults.late[0].node, 2);
  EXPECT_EQ(faults.late[0].by, 3000ms);
  EXPECT_EQ(faults.late[1].by, 1ms);
  EXPECT_EQ(faults.twice, (std::vector<int>{1, 3, 4}));
  ASSERT_EQ(faults.moves.size(), 2U);
  EXPECT_EQ(faults.moves[0].at, 2500ms);
  // Given as "id" on the command line and stored in capitals.
  EXPECT_EQ(faults.moves[0].name, "ID");
  EXPECT_EQ(faults.moves[0].value, "2001");
  EXPECT_EQ(faults.moves[1].value, "Roof top");
  ASSERT_EQ(faults.away.size(), 1U);
  EXPECT_EQ(faults.away[0].from, 1000ms);
  EXPECT_EQ(faults.away[0].to, 5000ms);
  ASSERT_EQ(faults.sleepers.size(), 2U);
  // Sleep is given in ms and stored as SP counts it, in units of 10 ms: 268000 ms is 26800, 68B0
  // hex, the highest SP. The time awake is stored in ms as given.
  EXPECT_EQ(faults.sleepers[0].sp, 0x68B0U);
  EXPECT_EQ(faults.sleepers[0].st, 0xFFFFU);
  EXPECT_EQ(faults.sleepers[1].sp, 1U);
}

struct Refused {
  const char* name;
  std::vector<std::string> args;
  std::string error;
};

class FaultOptionRefused : public testing::TestWithParam<Refused> {};

// The whole message is compared, so a change of wording in the options must be made in the texts
// below too.
TEST_P(FaultOptionRefused, WithOneLineNamingWhatIsWrong) {
  rfsim::Options options;
  std::string error;
  EXPECT_FALSE(parse(GetParam().args, options, error));
  EXPECT_EQ(error, GetParam().error);
}

// These texts end in "not " so that each case can add the refused argument in quotes.
const std::string late = "--late-node takes N:MS, a node from 1 to 1000 and 1 to 600000 ms, not ";
const std::string away =
    "--away-node takes N:FROM:TO, a node from 1 to 1000 and 0 to 86400000 ms, FROM before TO, "
    "not ";
const std::string sleeping = "--sleeping-node takes N:SP:ST, a node from 1 to 1000, 10 to 268000 "
                             "ms asleep (in tens) and 1 to 65535 ms awake, not ";
const std::string moving =
    "--moving-node takes N:MS:NAME=VALUE, a node from 1 to 1000 and 0 to 86400000 ms, not ";
// For an argument of the right form whose setting is refused; it quotes the NAME=VALUE part alone,
// where the text above quotes the whole argument.
const std::string setting = "--moving-node takes a NAME=VALUE that a line sets (ID=2001, as "
                            "atid2001), not ";

// Many cases lie one step past a bound: 600001 ms, 86400001 ms, 268010 ms, or a spell from 500 to
// 500. Two give --nodes after the option that names node 4, so node numbers can be checked against
// it only once all options are read.
INSTANTIATE_TEST_SUITE_P(
    Lines, FaultOptionRefused,
    testing::Values(
        Refused{"LateZero", {"--nodes=3", "--late-node", "2:0"}, late + "'2:0'"},
        Refused{"LateTooLong", {"--nodes=3", "--late-node", "2:600001"}, late + "'2:600001'"},
        Refused{"LateNoTime", {"--nodes=3", "--late-node", "2"}, late + "'2'"},
        Refused{"LateBeyondNodes",
                {"--late-node", "4:10", "--nodes=3"},
                "--late-node names node 4, but --nodes is 3"},
        Refused{"TwiceBeyondNodes",
                {"--twice-node", "1,4", "--nodes=3"},
                "--twice-node names node 4, but --nodes is 3"},
        Refused{"TwiceEmpty",
                {"--nodes=3", "--twice-node="},
                "--twice-node takes node numbers from 1 to 1000 separated by commas, not ''"},
        Refused{"AwayBackwards", {"--nodes=3", "--away-node", "2:500:500"}, away + "'2:500:500'"},
        Refused{
            "AwayTooLong", {"--nodes=3", "--away-node", "2:0:86400001"}, away + "'2:0:86400001'"},
        Refused{"AwayBeyondNodes",
                {"--nodes=3", "--away-node", "4:0:1"},
                "--away-node names node 4, but --nodes is 3"},
        Refused{
            "SleepNotInTens", {"--nodes=3", "--sleeping-node", "2:15:5"}, sleeping + "'2:15:5'"},
        Refused{"SleepTooLong",
                {"--nodes=3", "--sleeping-node", "2:268010:5"},
                sleeping + "'2:268010:5'"},
        Refused{"AwakeZero", {"--nodes=3", "--sleeping-node", "2:10:0"}, sleeping + "'2:10:0'"},
        Refused{"MoveNoSetting", {"--nodes=3", "--moving-node", "2:10"}, moving + "'2:10'"},
        Refused{"MoveNoEquals", {"--nodes=3", "--moving-node", "2:10:ID"}, moving + "'2:10:ID'"},
        Refused{"MoveUnknown", {"--nodes=3", "--moving-node", "2:10:ZZ=1"}, setting + "'ZZ=1'"},
        Refused{"MoveOutOfRange",
                {"--nodes=3", "--moving-node", "2:10:ID=12345"},
                setting + "'ID=12345'"},
        Refused{"MoveReadOnly", {"--nodes=3", "--moving-node", "2:10:SL=1"}, setting + "'SL=1'"},
        Refused{"MoveCommand", {"--nodes=3", "--moving-node", "2:10:WR=1"}, setting + "'WR=1'"}),
    test::ByName());

// The long options a text names: "--name" at the start of a word, with man's "\-" as "-".
std::set<std::string> long_options(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Steps over the backslash, and the line below then adds the dash: "\-\-link" becomes
    // "--link".
    if (text.compare(i, 2, "\\-") == 0) ++i;
    plain += text[i];
  }
  std::set<std::string> names;
  for (std::size_t at = plain.find("--"); at != std::string::npos; at = plain.find("--", at + 2)) {
    // Two dashes right after a letter, a digit or another dash do not start a word.
    if (at > 0 &&
        (std::isalnum(static_cast<unsigned char>(plain[at - 1])) != 0 || plain[at - 1] == '-'))
      continue;
    std::size_t end = at + 2;
    // A name ends at the first character that is no small letter or dash, so "--late-node=9:1"
    // gives "--late-node".
    while (end < plain.size() && ((plain[end] >= 'a' && plain[end] <= 'z') || plain[end] == '-'))
      ++end;
    // Two dashes with no name behind them are left out.
    if (end > at + 2) names.insert(plain.substr(at, end - at));
  }
  return names;
}

TEST(FaultOptions, HelpGivesEachWithItsRangeAndTheManPageNamesTheSameOptions) {
  const test::RunResult run = test::run_program({RFSIM_PATH, "--help"});
  ASSERT_EQ(run.status, 0);
  for (const char* entry :
       {"--late-node N:MS    node N's answers to remote commands come MS (1..600000)",
        "--twice-node LIST", "--moving-node N:MS:NAME=VALUE\n", "MS (0..86400000)",
        "--away-node N:FROM:TO\n", "from FROM to TO ms (0..86400000)", "--sleeping-node N:SP:ST\n",
        "asleep SP ms (10..268000", "awake ST ms (1..65535"}) {
    EXPECT_NE(run.out.find(entry), std::string::npos) << entry;
  }
  const std::string page = test::read_file(MAN_SOURCE_DIR "/rfsim.1.in");
  const std::size_t options = page.find("\n.SH OPTIONS\n");
  ASSERT_NE(options, std::string::npos);
  // The search for the next heading starts one byte on, or it would find this heading again. If no
  // heading follows, the length runs past the end and substr takes the rest of the page.
  const std::string section = page.substr(options, page.find("\n.SH ", options + 1) - options);
  // The help's table of options: its lines that start with an option.
  std::string table;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Other lines, such as the running text of the help, may mention options without listing them
    // and must not count.
    if (line.rfind("  -", 0) == 0) table += line + '\n';
  }
  // Compared as sets: order and repeats do not matter, but an option in only one of the two fails
  // the test.
  EXPECT_EQ(long_options(table), long_options(section));
}

// Through rfsim on its pseudo-terminal: a node named twice on the command line answers twice.
TEST(FaultOptions, TakeEffectInRfsimItself) {
  // The process id keeps test programs that run at the same time from sharing a link or a log.
  const std::string link = testing::TempDir() + "rfsim-faults-" + std::to_string(getpid());
  const std::string log = link + ".log";
  test::Running sim({RFSIM_PATH, "--ap", "1", "--bd", "7", "--nodes", "2", "--twice-node", "2",
                     "--link", link, "--log", log});
  struct stat st {};
  // Waits up to 5 s for rfsim to make its link. lstat looks at the link itself, not at what it
  // points to.
  for (int i = 0; i < 500 && lstat(link.c_str(), &st) != 0; ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  std::vector<std::string> answers;
  {
    // The speed matches --bd 7. The line lives only in this block, so it is gone before rfsim is
    // told to stop.
    test::HostLine line(link, B115200);
    line.write(rfsim::api::frame(remote(node(2), "NI", 5), false));
    const std::string expected =
        rfsim::api::frame(remote_response(from(2), "NI", 5, 0, "NODE2"), false);
    // The start frame, then the answer twice; a generous deadline for a loaded machine.
    const std::string got = line.read_until(expected + expected, 10s);
    answers = test::frames_in(got, false);
  }
  sim.signal(SIGTERM);
  // rfsim is expected to take SIGTERM as an ordinary end, with status 0.
  EXPECT_EQ(sim.finish().status, 0);
  std::remove(log.c_str());
  const std::vector<std::string> expected(2, remote_response(from(2), "NI", 5, 0, "NODE2"));
  // Must hold before the next line, which steps back two from the end; only the last two frames
  // count, as the start frame comes before them.
  ASSERT_GE(answers.size(), 2U);
  EXPECT_EQ(std::vector<std::string>(answers.end() - 2, answers.end()), expected);
}

} // namespace
