/*
 * Checks the encoding of duel messages from both sides: what is encoded must decode to an equal
 * message, and bytes that are not exactly one valid message must decode to nothing. The bad cases
 * are mostly good encodings bent by With, Cut and Longer, so each is wrong in one place only. A
 * run of pseudo-random bytes then covers shapes that nobody listed.
 */
#include "platform/net/net_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace spaceduel {
namespace {

// Every message comes back from its bytes as it was.
TEST(NetMessage, EachKindComesBackWhole) {
    // The wide numbers have differing bytes, so a dropped or swapped byte shows. An empty key list
    // and a sealed body of the greatest size stand for the two ends of the range.
    const NetMessage messages[] = {
        HelloMessage{kNetMagic, kNetProtocol, 0x12345678},
        WelcomeMessage{kNetMagic, kNetProtocol, 7, 20250, 1798000000},
        RefuseMessage{RefuseReason::Full},
        PingMessage{3, 0x0102030405060708ull, true},
        InputMessage{KeyCodes::Extended(72)},
        InputMessage{KeyCodes::Plain('w')},
        StreamMessage{4, 90000, {{3000, 0, 10}, {3000, 73, 10}, {5000, 27, 99}}},
        StreamMessage{0, 1, {}},
        HeartbeatMessage{123456789},
        HashMessage{45000, 17, 0xfedcba9876543210ull},
        DivergedMessage{630000},
        PauseMessage{true},
        ByeMessage{},
        SealedMessage{true, {2, 0, 1, 255}},
        SealedMessage{false, std::vector<uint8_t>(kMaxSealedBytes, 7)},
    };
    for (const NetMessage& m : messages) {
        const std::optional<NetMessage> back = DecodeMessage(EncodeMessage(m));
        // Must stop the test here, as the next line reads the optional.
        ASSERT_TRUE(back.has_value()) << "kind " << m.index();
        EXPECT_EQ(*back, m) << "kind " << m.index();
    }
}

std::vector<uint8_t> Bytes(const NetMessage& m) { return EncodeMessage(m); }

std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    // The checked at() throws if the offset lies outside the message, instead of writing past its
    // end.
    bytes.at(at) = value;
    return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
    // Needs n to be no more than the size, or the unsigned subtraction wraps round.
    bytes.resize(bytes.size() - n);
    return bytes;
}

std::vector<uint8_t> Longer(std::vector<uint8_t> bytes) {
    bytes.push_back(0);
    return bytes;
}

struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
};

// Whatever does not fit its type exactly is nothing at all.
TEST(NetMessage, WhatDoesNotFitIsRefused) {
    // Two keys, with their count at byte 17: writing 3 there claims a key that is not present, and
    // 1 leaves a key's bytes over.
    const std::vector<uint8_t> stream = Bytes(StreamMessage{0, 100, {{50, 13, 0}, {60, 32, 0}}});
    const BadCase cases[] = {
        {"empty", {}},
        {"unknown type 0", {0}},
        {"unknown type past the last", {12}},
        {"hello cut short", Cut(Bytes(HelloMessage{}), 1)},
        {"hello with a byte more", Longer(Bytes(HelloMessage{}))},
        {"welcome with no delay", Bytes(WelcomeMessage{kNetMagic, kNetProtocol, 0, 0, 0})},
        {"refusal of no known reason", {3, 9}},
        {"ping flag neither 0 nor 1", With(Bytes(PingMessage{}), 13, 2)},
        {"input of no codes", {5, 0}},
        {"input of three codes", {5, 3, 0, 72, 1}},
        {"input: a lone 0", {5, 1, 0}},
        {"input: two codes not an extended key", {5, 2, 119, 120}},
        {"stream saying more keys than it has", With(stream, 17, 3)},
        {"stream saying fewer keys than it has", With(stream, 17, 1)},
        {"stream cut inside a key", Cut(stream, 1)},
        {"stream whose stamps go back", Bytes(StreamMessage{0, 100, {{60, 13, 0}, {50, 32, 0}}})},
        {"stream over the key bound", Bytes(StreamMessage{0, 1, std::vector<StreamKey>(kMaxKeysPerMessage + 1)})},
        {"heartbeat past any poll count", Bytes(HeartbeatMessage{~0ull})},
        {"pause flag 2", {10, 2}},
        {"goodbye with a byte more", {11, 0}},
        {"oversized", std::vector<uint8_t>(kMaxPacketBytes + 1, 11)},
        {"sealed flag 2", {12, 2, 1}},
        {"sealed nothing", {12, 0}},
        {"sealed over the seal's bound", Longer(Bytes(SealedMessage{false, std::vector<uint8_t>(kMaxSealedBytes, 1)}))},
    };
    for (const BadCase& c : cases) EXPECT_FALSE(DecodeMessage(c.bytes).has_value()) << c.name;
}

TEST(NetMessage, RandomBytesNeverPassUnchecked) {
    uint32_t seed = 1;
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 1 to 40 bytes, and the fixed seed makes each run the same.
        std::vector<uint8_t> bytes(1 + i % 40);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        if (const std::optional<NetMessage> m = DecodeMessage(bytes)) {
            ++decoded;
            // Some random inputs may be valid messages. Those must encode back to the same bytes,
            // so a decoder that overlooks a stray byte or takes two spellings of one value fails
            // here.
            EXPECT_EQ(EncodeMessage(*m), bytes) << "a message read from bytes it would not write";
        }
    }
    EXPECT_LT(decoded, 20000);
}

TEST(NetMessage, BuildTagsTellVersionsApart) {
    EXPECT_EQ(BuildTag("1.0.0"), BuildTag("1.0.0"));
    EXPECT_NE(BuildTag("1.0.0"), BuildTag("1.0.1"));
}

}  // namespace
}  // namespace spaceduel
