// The remote modules around the emulated one, on a simulated clock: remote AT commands (0x17)
// answered with 0x97 after the radio delay, queued or applied, nodes lost when their network
// changes and found again when the local module follows, nodes out of range, TX requests
// answered with a TX status, and transparent data to the node DH and DL name.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rfsim/module.h"
#include "rfsim/nodes.h"
#include "support/module_frames.h"
#include "support/module_host.h"
#include "support/param_name.h"
#include "support/remote_frames.h"

namespace {

using namespace std::chrono_literals;
using rfsim::Settings;
using rfsim::Time;
using test::api;
using test::at;
using test::bytes;
using test::frames_in;
using test::Host;
using test::response;

using test::from;
using test::my;
using test::node;
using test::remote;
using test::remote_response;
using test::To;
constexpr int apply = test::apply;
constexpr int unused_narrow = test::unused_narrow;

using test::big_endian;

// What ask() hands back. With no frames, `after` stays at 0ns, so a delay means something only
// next to a check on `frames`.
struct Answer {
  std::chrono::nanoseconds after;
  std::vector<std::string> frames;
};

// Takes the settings by value and overwrites only the node count, so a test can change other
// fields first and pass them in.
Settings network(int nodes, Settings settings = api(1)) {
  settings.nodes = nodes;
  return settings;
}

// A module in API mode 1 among `nodes` nodes, its start-up frame read.
Host among(int nodes, Settings settings = api(1)) {
  // A wait of 0ns brings out what is due at once. Without it the start-up frame would turn up
  // among the frames of the first request.
  Host host(network(nodes, settings));
  host.wait(0ns);
  return host;
}

// Sends one frame and follows the module for `span`: the frames that came back, and how long
// after the request the last of them was there.
Answer ask(Host& host, const std::string& request, std::chrono::nanoseconds span = 300ms) {
  // Taken before the send, because follow() moves the simulated clock on and the delay counts from
  // the request.
  const Time sent = host.now;
  // What send() itself returns is dropped. Only what arrives while following counts, so a reply
  // handed back by send() would be missing from the Answer.
  host.send(rfsim::api::frame(request, false));
  Answer answer{0ns, {}};
  for (const test::Arrival& arrival : host.follow(span)) {
    // Each arrival is split into frames on its own, so a frame spread over two arrivals would not
    // be put together. This needs a host whose frames arrive whole; the thousand-node test, with
    // wire time on, reads its bytes another way.
    for (std::string& frame : frames_in(arrival.bytes, false))
      answer.frames.push_back(std::move(frame));
    // Overwritten at each arrival, so it ends as the time of the last one.
    answer.after = arrival.at - sent;
  }
  return answer;
}

// The NIs of the nodes a discovery finds.
std::vector<std::string> discovered(Host& host) {
  std::vector<std::string> found;
  // The span of 3 s outlasts the default NT, 0x19 or 2.5 s, so late records and the closing frame
  // are read here and not by the next request.
  for (const std::string& frame : ask(host, at("ND", 9), 3s).frames) {
    // Sixteen bytes come before the name: type, frame id, two letters and status, then MY (2), SH
    // (4), SL (4) and signal strength (1). A zero byte follows it. NODE1 makes a frame of 22
    // bytes, and substr(16, 5) cuts out the name. The frame that ends the discovery has no record
    // and is too short to pass.
    if (frame.size() > 16) found.emplace_back(frame.substr(16, frame.size() - 17));
  }
  return found;
}

TEST(Network, ANodeAnswersARemoteReadByEitherAddressAfterTheRadioDelay) {
  Host host = among(3);
  const Answer by_64 = ask(host, remote(node(2), "SL", 1));
  // The request named node 2 by its 64-bit address alone, but the answer carries both of its
  // addresses. The value is the low half of the serial number, 40B00002.
  EXPECT_EQ(by_64.frames, std::vector<std::string>{
                              remote_response(from(2), "SL", 1, 0, bytes({0x40, 0xB0, 0, 2}))});
  EXPECT_EQ(by_64.after, 30ms);
  // The letters go out in lower case and are expected back just as they were sent.
  const Answer by_16 = ask(host, remote(my(3), "ni", 2));
  EXPECT_EQ(by_16.frames, std::vector<std::string>{remote_response(from(3), "ni", 2, 0, "NODE3")});
  EXPECT_EQ(by_16.after, 30ms);
  // Every node is a module of its own: the whole set, with the family's defaults.
  EXPECT_EQ(ask(host, remote(my(1), "CA", 3)).frames,
            std::vector<std::string>{remote_response(from(1), "CA", 3, 0, bytes({0x2C}))});
  EXPECT_EQ(ask(host, remote(my(1), "MY", 4)).frames,
            std::vector<std::string>{remote_response(from(1), "MY", 4, 0, bytes({0, 1}))});
}

TEST(Network, TheRadioDelayIsASetting) {
  Settings settings = api(1);
  settings.radio_delay = 75ms;
  Host host = among(1, settings);
  EXPECT_EQ(ask(host, remote(my(1), "ID")).after, 75ms);
}

TEST(Network, RefusalsComeBackAsTheModuleGivesThem) {
  Host host = among(1);
  // One status for each kind of refusal: 3 for a value out of range (CH 0x0A, one below the lowest
  // channel), 1 for a write to the read-only SL, 2 for letters that name no command.
  const std::vector<std::string> expected{remote_response(from(1), "CH", 1, 3),
                                          remote_response(from(1), "SL", 2, 1),
                                          remote_response(from(1), "ZZ", 3, 2)};
  std::vector<std::string> got;
  for (const std::string& request :
       {remote(my(1), "CH", 1, apply, bytes({0x0A})), remote(my(1), "SL", 2, 0, bytes({1})),
        remote(my(1), "ZZ", 3)}) {
    for (std::string& frame : ask(host, request).frames)
      got.push_back(std::move(frame));
  }
  EXPECT_EQ(got, expected);
  // The refused CH came with the apply bit, yet the node stays on channel C. Had it moved, the two
  // requests after it would have failed with status 4.
  EXPECT_EQ(host.module.network().node(1)->value("CH"), "C");
}

TEST(Network, UnknownDestinationsFailAfterTheRetries) {
  Host host = among(2);
  // Node 3 is one past the last, and no node has MY 7 or 0xFFFE. The fourth pairs the 64-bit
  // address of node 1 with the 16-bit address of node 2, which shows which of the two fields wins.
  for (const To& nobody : {node(3), my(7), my(0xFFFE), To{0x0013A20040B00001ULL, 0x0002}}) {
    // 64-bit addresses are taken whatever the 16-bit field says; the last is node 1.
    const Answer answer = ask(host, remote(nobody, "ID", 5));
    ASSERT_EQ(answer.frames.size(), 1U);
    if (nobody.narrow == 0x0002) {
      EXPECT_EQ(answer.frames[0], remote_response(from(1), "ID", 5, 0, bytes({0x33, 0x32})));
      continue;
    }
    // With no node to answer, the failure repeats the address of the request, not a pair that a
    // node gave. It comes after 100 ms, where an answer takes 30 ms.
    EXPECT_EQ(answer.frames[0], remote_response(nobody, "ID", 5, 4));
    EXPECT_EQ(answer.after, 100ms);
  }
  // Frame id 0 asks for no answer, a failure included.
  EXPECT_TRUE(ask(host, remote(node(3), "ID", 0)).frames.empty());
}

TEST(Network, AQueuedSetWaitsForAcOrTheApplyBit) {
  // The second request only reads NT, but with the apply bit: the bit applies what was queued
  // before it, even when its own command sets nothing.
  for (const std::string& applying : {remote(my(1), "AC", 3), remote(my(1), "NT", 3, apply)}) {
    Host host = among(2);
    EXPECT_EQ(ask(host, remote(my(1), "NI", 1, 0, "Roof")).frames,
              std::vector<std::string>{remote_response(from(1), "NI", 1, 0)});
    EXPECT_EQ(ask(host, remote(my(1), "NI", 2)).frames,
              std::vector<std::string>{remote_response(from(1), "NI", 2, 0, "Roof")})
        << "a read gives the queued value";
    // Discovery shows the values the node runs with, while a remote read shows the queued ones.
    // Right after the queued set the two differ: the read gives Roof, the discovery NODE1.
    EXPECT_EQ(discovered(host), (std::vector<std::string>{"NODE1", "NODE2"})) << "not applied yet";
    EXPECT_EQ(ask(host, applying).frames.size(), 1U);
    EXPECT_EQ(discovered(host), (std::vector<std::string>{"Roof", "NODE2"}));
  }
}

TEST(Network, ANewMyAppliedIsTheNodesNewAddress) {
  Host host = among(1);
  // The answer to the change still comes from the old address. The new one holds from the next
  // request on, when MY 1 reaches nobody.
  EXPECT_EQ(ask(host, remote(my(1), "MY", 1, apply, bytes({0x12, 0x34}))).frames,
            std::vector<std::string>{remote_response(from(1), "MY", 1, 0)});
  EXPECT_EQ(ask(host, remote(my(1), "MY", 2)).frames,
            std::vector<std::string>{remote_response(my(1), "MY", 2, 4)});
  EXPECT_EQ(ask(host, remote(my(0x1234), "MY", 3)).frames,
            std::vector<std::string>{
                remote_response({node(1).wide, 0x1234}, "MY", 3, 0, bytes({0x12, 0x34}))});
  // Without a 16-bit address it is reached by its 64-bit one alone, and says so.
  ask(host, remote(node(1), "MY", 4, apply, bytes({0xFF, 0xFF})));
  EXPECT_EQ(ask(host, remote(my(0xFFFF), "SL", 5)).frames.size(), 1U);
  EXPECT_EQ(
      ask(host, remote(node(1), "SL", 6)).frames,
      std::vector<std::string>{remote_response(node(1), "SL", 6, 0, bytes({0x40, 0xB0, 0, 1}))});
}

TEST(Network, ANodeIsLostWhenItsIdOrChChangesAndFoundWhenTheLocalModuleFollows) {
  // One change in two forms: letters and raw bytes for the remote command to node 2, and the line
  // typed at the local module to make the same change there. The two must agree, or the local
  // module would not find node 2 again.
  struct Move {
    const char* letters;
    std::string value;
    const char* line;
  };
  for (const Move& move :
       {Move{"ID", bytes({0x12, 0x34}), "atid1234\r"}, Move{"CH", bytes({0x0F}), "atchF\r"}}) {
    Host host = among(2);
    // Its answer to the change still gets through; nothing after it does.
    EXPECT_EQ(ask(host, remote(node(2), move.letters, 1, apply, move.value)).frames,
              std::vector<std::string>{remote_response(from(2), move.letters, 1, 0)});
    const Answer lost = ask(host, remote(node(2), "SL", 2));
    EXPECT_EQ(lost.frames, std::vector<std::string>{remote_response(node(2), "SL", 2, 4)});
    EXPECT_EQ(lost.after, 100ms);
    EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE1"}) << move.letters;
    // The local module moves to the same network: node 2 is back, node 1 gone.
    ASSERT_EQ(host.enter(), "OK\r");
    EXPECT_EQ(host.send(move.line), "OK\r");
    // CN puts the new setting into force and leaves command mode, so that the request after it is
    // read as an API frame again.
    EXPECT_EQ(host.send("atcn\r"), "OK\r");
    EXPECT_EQ(
        ask(host, remote(node(2), "SL", 3)).frames,
        std::vector<std::string>{remote_response(from(2), "SL", 3, 0, bytes({0x40, 0xB0, 0, 2}))});
    EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE2"}) << move.letters;
  }
}

// Besides ID and CH, the MAC mode and, with encryption on, the key decide who hears whom.
TEST(Network, ANodeOnAnotherMacModeOrKeyIsLostUntilTheLocalModuleFollows) {
  struct Move {
    const char* name;
    std::vector<std::string> remote; // applied on node 2, the last with the apply bit
    std::vector<std::string> lines;  // the local module's, to follow
  };
  // Sixteen bytes of 0x5A, which the atky line below spells as 32 hex digits. Change one and the
  // other must follow, or the two sides hold different keys and node 2 stays lost.
  const std::string key(16, '\x5A');
  for (const Move& move :
       {Move{"MM", {remote(node(2), "MM", 1, apply, bytes({2}))}, {"atmm2\r"}},
        Move{"EE and KY",
             {remote(node(2), "KY", 1, 0, key), remote(node(2), "EE", 2, apply, bytes({1}))},
             {"atky5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A\r", "atee1\r"}}}) {
    Host host = among(2);
    for (const std::string& request : move.remote)
      EXPECT_EQ(ask(host, request).frames.size(), 1U) << move.name;
    EXPECT_EQ(ask(host, remote(node(2), "SL", 3)).frames,
              std::vector<std::string>{remote_response(node(2), "SL", 3, 4)})
        << move.name;
    EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE1"}) << move.name;
    ASSERT_EQ(host.enter(), "OK\r");
    for (const std::string& line : move.lines)
      EXPECT_EQ(host.send(line), "OK\r") << line;
    EXPECT_EQ(host.send("atcn\r"), "OK\r");
    EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE2"}) << move.name;
    // Byte 14 of a 0x97 frame is the status, after the type, the frame id, eight and two bytes of
    // address and two letters. 0 means the node carried out the command, 4 that it was not
    // reached.
    EXPECT_EQ(ask(host, remote(node(2), "SL", 4)).frames.at(0).at(14), 0) << move.name;
  }
}

TEST(Network, AKeyDecidesNothingWithEncryptionOff) {
  Host host = among(1);
  // Only node 1 gets a key; the local module has none and EE stays 0 on both. Applied though it
  // is, the key leaves the node within hearing.
  ask(host, remote(node(1), "KY", 1, apply, std::string(16, '\x11')));
  EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE1"});
}

// A node keeps what is queued until something applies it; a reset brings back what WR saved,
// queued values included, and loses the rest.
TEST(Network, QueuedValuesWaitForAcAndAResetKeepsOnlyWhatWasSaved) {
  struct Case {
    const char* name;
    std::vector<std::string> after; // after an ID queued on node 1
    bool moved;                     // whether node 1 is then on 1234
  };
  // The local module stays on 3332 throughout, so a node that moved to 1234 is one that discovery
  // no longer finds. WR followed by FR moves it without AC, because WR saved the queued ID and the
  // reset starts from what was saved. FR alone drops the queued ID.
  for (const Case& each :
       {Case{"Queued", {}, false}, Case{"QueuedThenReset", {remote(node(1), "FR", 5)}, false},
        Case{"SavedThenReset", {remote(node(1), "WR", 5), remote(node(1), "FR", 6)}, true},
        Case{"SavedThenAc", {remote(node(1), "WR", 5), remote(node(1), "AC", 6)}, true},
        Case{"Cn", {remote(node(1), "CN", 5)}, true}}) {
    Host host = among(1);
    ask(host, remote(node(1), "ID", 1, 0, bytes({0x12, 0x34})));
    EXPECT_EQ(discovered(host), std::vector<std::string>{"NODE1"}) << each.name;
    for (const std::string& request : each.after)
      EXPECT_EQ(ask(host, request).frames.size(), 1U) << each.name;
    EXPECT_EQ(discovered(host).size(), each.moved ? 0U : 1U) << each.name;
  }
}

TEST(Network, AQueuedLocalChangeMovesTheLocalRadioOnlyWhenApplied) {
  Host host = among(1);
  ask(host, remote(node(1), "ID", 1, apply, bytes({0x12, 0x34})));
  // Type 0x09 queues a local command where the usual AT frame applies it. Node 1 is already on
  // 1234, so the request after this one still fails, until AC brings the local radio over.
  ask(host, at("ID", 2, bytes({0x12, 0x34}), 0x09));
  EXPECT_EQ(ask(host, remote(node(1), "ID", 3)).frames.at(0).at(14), 4) << "still on 3332";
  ask(host, at("AC", 4));
  EXPECT_EQ(ask(host, remote(node(1), "ID", 5)).frames.at(0).at(14), 0);
}

TEST(Network, AnUnreachableNodeAnswersDiscoveryButFailsEverythingElse) {
  Settings settings = api(1);
  settings.unreachable = {2};
  Host host = among(3, settings);
  EXPECT_EQ(discovered(host), (std::vector<std::string>{"NODE1", "NODE2", "NODE3"}));
  const Answer answer = ask(host, remote(node(2), "NI", 1));
  EXPECT_EQ(answer.frames, std::vector<std::string>{remote_response(node(2), "NI", 1, 4)});
  EXPECT_EQ(answer.after, 100ms);
  // A TX request to a 16-bit address: type 0x01, frame id 2, address 0x0002, no options, then the
  // data. It comes back as a TX status with the same id and 1, no acknowledgement.
  EXPECT_EQ(ask(host, bytes({0x01, 2, 0x00, 0x02, 0x00}) + "data").frames,
            std::vector<std::string>{bytes({0x89, 2, 1})});
  EXPECT_EQ(ask(host, remote(node(3), "NI", 3)).frames,
            std::vector<std::string>{remote_response(from(3), "NI", 3, 0, "NODE3")});
}

TEST(Network, ABroadcastRemoteCommandIsAnsweredByEveryNodeThatHearsIt) {
  Settings settings = api(1);
  settings.unreachable = {2};
  Host host = among(3, settings);
  // The broadcast address in both forms, as a 64-bit and as a 16-bit destination. Both must give
  // the same answers, one each from nodes 1 and 3 in that order, and none from the unreachable
  // node 2.
  for (const To& everyone : {To{0xFFFF, unused_narrow}, my(0xFFFF)}) {
    const Answer answer = ask(host, remote(everyone, "MY", 1));
    EXPECT_EQ(answer.frames,
              (std::vector<std::string>{remote_response(from(1), "MY", 1, 0, bytes({0, 1})),
                                        remote_response(from(3), "MY", 1, 0, bytes({0, 3}))}));
    // One answer on the air at a time: the second waits for the first.
    EXPECT_GT(answer.after, 30ms);
    EXPECT_LT(answer.after, 40ms);
  }
  Host alone = among(0);
  EXPECT_EQ(ask(alone, remote(my(0xFFFF), "MY", 2)).frames,
            std::vector<std::string>{remote_response(my(0xFFFF), "MY", 2, 4)})
      << "nobody heard it";
}

TEST(Network, ANodeSavesResetsAndRestoresItsOwnParameters) {
  Host host = among(1);
  const auto ni = [&host](int id) {
    // The value starts at byte 15, right after the status. A request without an answer makes at(0)
    // throw, which fails the test at this point.
    return ask(host, remote(my(1), "NI", id)).frames.at(0).substr(15);
  };
  ask(host, remote(my(1), "NI", 1, 0, "Saved"));
  ask(host, remote(my(1), "WR", 2));
  // Queued after WR, so it is not among the saved values: the reset below drops it and the node
  // comes back as Saved.
  ask(host, remote(my(1), "NI", 3, 0, "Unsaved"));
  EXPECT_EQ(ask(host, remote(my(1), "FR", 4)).frames,
            std::vector<std::string>{remote_response(from(1), "FR", 4, 0)});
  EXPECT_EQ(ni(5), "Saved");
  EXPECT_EQ(discovered(host), std::vector<std::string>{"Saved"}) << "it runs with them";
  ask(host, remote(my(1), "RE", 6));
  EXPECT_EQ(ni(7), "NODE1") << "its own factory values";
  EXPECT_EQ(host.module.value("NI"), " ") << "the local module's are its own";
}

// A TX request and the TX status that answers it.
struct Sending {
  const char* name;
  std::string request;
  // Empty where no status may come back; the delay is then not compared, as no frame sets it.
  std::vector<std::string> status;
  std::chrono::milliseconds after;
  const char* to; // the node that received it, as the log names it
};

class TxStatus : public testing::TestWithParam<Sending> {};

TEST_P(TxStatus, AnswersEveryTxRequestThatAsksForIt) {
  Host host = among(3);
  const Answer answer = ask(host, GetParam().request);
  EXPECT_EQ(answer.frames, GetParam().status);
  if (!GetParam().status.empty()) {
    EXPECT_EQ(answer.after, GetParam().after);
  }
  const std::vector<rfsim::Packet> sent = host.module.take_transmitted();
  // One packet in the log for each request, whether it was received or not: the retries to a
  // missing node add none, and the receiver is then an empty string.
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].bytes, "hello");
  EXPECT_EQ(sent[0].to, GetParam().to);
}

// Type 0x00 has an 8-byte address and type 0x01 a 2-byte one, each followed by an options byte and
// the data. The status repeats the frame id, then gives 0 for sent or 1 for no acknowledgement.
// Nodes are numbered from 1, so address 0x0000 in ToNobody16 matches none. Option 0x01 turns the
// acknowledgement off, so NoAckAskedFor reports 0 although no node has MY 9.
INSTANTIATE_TEST_SUITE_P(
    Table, TxStatus,
    testing::Values(Sending{"To64",
                            bytes({0x00, 7}) + big_endian(node(2).wide, 8) + bytes({0}) + "hello",
                            {bytes({0x89, 7, 0})},
                            30ms,
                            "node 2"},
                    Sending{"To16",
                            bytes({0x01, 8, 0x00, 0x03, 0}) + "hello",
                            {bytes({0x89, 8, 0})},
                            30ms,
                            "node 3"},
                    Sending{"ToNobody64",
                            bytes({0x00, 9}) + big_endian(node(4).wide, 8) + bytes({0}) + "hello",
                            {bytes({0x89, 9, 1})},
                            100ms,
                            ""},
                    Sending{"ToNobody16",
                            bytes({0x01, 10, 0x00, 0x00, 0}) + "hello",
                            {bytes({0x89, 10, 1})},
                            100ms,
                            ""},
                    Sending{"Broadcast64",
                            bytes({0x00, 11}) + big_endian(0xFFFF, 8) + bytes({0}) + "hello",
                            {bytes({0x89, 11, 0})},
                            30ms,
                            "broadcast"},
                    Sending{"Broadcast16",
                            bytes({0x01, 12, 0xFF, 0xFF, 0x04}) + "hello",
                            {bytes({0x89, 12, 0})},
                            30ms,
                            "broadcast"},
                    // Without an acknowledgement asked for, nothing can say it failed.
                    Sending{"NoAckAskedFor",
                            bytes({0x01, 13, 0x00, 0x09, 0x01}) + "hello",
                            {bytes({0x89, 13, 0})},
                            30ms,
                            ""},
                    Sending{"FrameIdZero", bytes({0x01, 0, 0x00, 0x09, 0}) + "hello", {}, 0ms, ""}),
    test::ByName());

// Both frames stop two bytes into the 64-bit address. Their frame id is 1, so it is the missing
// bytes, not an id of 0, that keep them unanswered.
TEST(Network, ACutShortTxRequestSendsNothingAndAnswersNothing) {
  Host host = among(1);
  EXPECT_TRUE(ask(host, bytes({0x00, 1, 0, 0x13})).frames.empty());
  EXPECT_TRUE(ask(host, bytes({0x17, 1, 0, 0x13})).frames.empty());
  EXPECT_TRUE(host.module.take_transmitted().empty());
}

TEST(Network, TransparentDataGoesToTheNodeThatDhAndDlName) {
  struct Destination {
    const char* lines;
    const char* to;
  };
  // With DH at 0, a DL up to FFFF is a 16-bit address: 2 names node 2 and FFFF everyone. With DH
  // set, the two together are a 64-bit address. Address 0 and the serial number ending in 09
  // belong to no node, but the packet is still logged, with no receiver.
  for (const Destination& destination :
       {Destination{"atdl0\r", ""}, Destination{"atdl2\r", "node 2"},
        Destination{"atdh13A200\ratdl40B00001\r", "node 1"}, Destination{"atdlFFFF\r", "broadcast"},
        Destination{"atdh13A200\ratdl40B00009\r", ""}}) {
    Host host(network(2, test::instant()));
    ASSERT_EQ(host.enter(), "OK\r");
    std::string lines = destination.lines;
    // Sends one command at a time, since each gets its own OK. For "atdh13A200\ratdl40B00001\r"
    // the first CR is at 10, so 11 characters go out and are erased, and the next round finds the
    // atdl line.
    for (std::size_t end; (end = lines.find('\r')) != std::string::npos; lines.erase(0, end + 1))
      EXPECT_EQ(host.send(lines.substr(0, end + 1)), "OK\r");
    EXPECT_EQ(host.send("atcn\r"), "OK\r");
    host.send("hello");
    // Transparent data has no frame to mark its end: the wait gives the module time to send off
    // the five characters, which must leave as one packet.
    host.wait(10ms);
    const std::vector<rfsim::Packet> sent = host.module.take_transmitted();
    ASSERT_EQ(sent.size(), 1U) << destination.lines;
    EXPECT_EQ(sent[0].bytes, "hello");
    EXPECT_EQ(sent[0].to, destination.to) << destination.lines;
  }
}

// As many nodes as one network holds: every one found, each with an address of its own, and
// each reachable by it.
TEST(Network, AThousandNodesAreFoundAndAnswer) {
  Settings settings = api(1);
  // BD 7 is 115200 baud and must match the rate given to the host below, as a module at another
  // speed does not answer.
  settings.bd = 7;
  settings.wire_time = true;
  Host host(network(1000, settings), 115200);
  host.follow(10ms);
  // Frames cross byte by byte here: read them from all that came.
  const auto exchange = [&host](const std::string& request, std::chrono::nanoseconds span) {
    return frames_in(host.ask(rfsim::api::frame(request, false), span), false);
  };
  // NT 8 s: the line carries a thousand records within it.
  ASSERT_EQ(exchange(at("NT", 1, bytes({0x50})), 10ms),
            std::vector<std::string>{response("NT", 1, 0)});
  std::vector<std::string> found;
  for (const std::string& frame : exchange(at("ND", 9), 9s)) {
    if (frame.size() > 16) found.emplace_back(frame.substr(16, frame.size() - 17));
  }
  // An ASSERT, because front() and back() below must not be called on an empty list.
  ASSERT_EQ(found.size(), 1000U);
  EXPECT_EQ(found.front(), "NODE1");
  EXPECT_EQ(found.back(), "NODE1000");
  EXPECT_EQ(exchange(remote(node(1000), "MY"), 200ms),
            std::vector<std::string>{remote_response(from(1000), "MY", 1, 0, bytes({0x03, 0xE8}))});
  EXPECT_EQ(exchange(remote(my(777), "NI", 2), 200ms),
            std::vector<std::string>{remote_response(from(777), "NI", 2, 0, "NODE777")});
}

// DN: the node of that name answers, and the local module points DH and DL at it.
TEST(DestinationNode, InCommandModeSetsDhDlAndLeavesCommandModeWithItsOk) {
  Host host = among(3);
  // 0xFFFE as MY means that the node has no 16-bit address of its own, so DN has only the 64-bit
  // one to take.
  ask(host, remote(my(3), "MY", 1, apply, bytes({0xFF, 0xFE})));
  // The order matters: NODE3 comes last, and the DH and DL checked after the loop are the ones it
  // left.
  for (const char* name : {"NODE2", "NODE3"}) {
    ASSERT_EQ(host.enter(), "OK\r");
    const Time asked = host.now;
    host.send(std::string("atdn") + name + "\r");
    const std::vector<test::Arrival> arrivals = host.follow(3s);
    ASSERT_EQ(arrivals.size(), 1U);
    EXPECT_EQ(arrivals[0].bytes, "OK\r");
    EXPECT_EQ(arrivals[0].at - asked, 30ms) << "the node's answer over the air";
    EXPECT_FALSE(host.module.in_command_mode()) << name;
  }
  // Node 3 has no 16-bit address: DH and DL take its 64-bit one.
  EXPECT_EQ(host.module.value("DH"), "13A200");
  EXPECT_EQ(host.module.value("DL"), "40B00003");
  ASSERT_EQ(host.enter(), "OK\r");
  host.send("atdnNODE2\r");
  host.collect(3s);
  // DH has to go back to 0 from 13A200. If only DL changed, the pair would still be read as a
  // 64-bit address, and one that no node has.
  EXPECT_EQ(host.module.value("DH"), "0");
  EXPECT_EQ(host.module.value("DL"), "2");
}

TEST(DestinationNode, WithoutANameIsAnErrorAtOnceAndWithAnUnknownOneOnceNtHasPassed) {
  Host host(network(2, test::instant()));
  ASSERT_EQ(host.enter(), "OK\r");
  EXPECT_EQ(host.send("atdn\r"), "ERROR\r");
  const Time asked = host.now;
  host.send("atdnKITCHEN\r");
  const std::vector<test::Arrival> arrivals = host.follow(3s);
  ASSERT_EQ(arrivals.size(), 1U);
  EXPECT_EQ(arrivals[0].bytes, "ERROR\r");
  // The default NT, 0x19 or 25 units of 100 ms: only when it has passed is it certain that no node
  // of that name will answer. Unlike a DN that succeeds, this one stays in command mode and leaves
  // DL as it was.
  EXPECT_EQ(arrivals[0].at - asked, 2500ms);
  EXPECT_TRUE(host.module.in_command_mode());
  EXPECT_EQ(host.module.value("DL"), "0");
}

TEST(DestinationNode, InApiModeAnswersABareOkAndDhDlTellTheAddress) {
  Host host = among(2);
  const Answer found = ask(host, at("DN", 1, "NODE2"));
  EXPECT_EQ(found.frames, std::vector<std::string>{response("DN", 1, 0)});
  EXPECT_EQ(found.after, 30ms);
  // The answer to DN carries no address, so DL is read back: four bytes, holding node 2's 16-bit
  // address.
  EXPECT_EQ(test::exchange(host, {at("DL", 2)}, 1),
            std::vector<std::string>{response("DL", 2, 0, bytes({0, 0, 0, 2}))});
  const Answer missing = ask(host, at("DN", 3, "NODE9"), 3s);
  EXPECT_EQ(missing.frames, std::vector<std::string>{response("DN", 3, 1)});
  EXPECT_EQ(missing.after, 2500ms);
  EXPECT_EQ(test::exchange(host, {at("DN", 4)}, 1), std::vector<std::string>{response("DN", 4, 1)});
}

TEST(Network, DiscoveryInCommandModeKeepsItsRecordsAndTakesTheNodesOwnNames) {
  Host host = among(2);
  ask(host, remote(my(2), "NI", 1, apply, "Garden"));
  ASSERT_EQ(host.enter(), "OK\r");
  const Time asked = host.now;
  host.send("atnd\r");
  // The record expected of node 2: its details as first set up, with only the name changed to the
  // one applied over the air.
  rfsim::RemoteNode renamed = rfsim::remote_node(2);
  renamed.ni = "Garden";
  const std::vector<test::Arrival> arrivals = host.follow(3s);
  // One arrival for each node and a bare CR that closes the list when NT ends, 2.5 s after the
  // command.
  ASSERT_EQ(arrivals.size(), 3U);
  EXPECT_EQ(arrivals[0].bytes, rfsim::record_lines(rfsim::remote_node(1)));
  EXPECT_EQ(arrivals[1].bytes, rfsim::record_lines(renamed));
  EXPECT_EQ(arrivals[2].bytes, "\r");
  EXPECT_EQ(arrivals[2].at - asked, 2500ms);
  // With a name, only the node that bears it is listed, under the name it was given over the air.
  // The closing CR comes as before.
  host.send("atndGarden\r");
  EXPECT_EQ(host.collect(3s), rfsim::record_lines(renamed) + "\r");
}

} // namespace
