#include "platform/net/net_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace spaceduel {
namespace {

// Every message comes back from its bytes as it was.
TEST(NetMessage, EachKindComesBackWhole) {
    const NetMessage messages[] = {
        HelloMessage{kNetMagic, kNetProtocol, 0x12345678},
        WelcomeMessage{kNetMagic, kNetProtocol, 7, 20250, 1798000000},
        RefuseMessage{RefuseReason::Full},
        PingMessage{3, 0x0102030405060708ull, true},
        KeysMessage{9, 123456789, -4500, 77, 66, 3, 4, 90000, {{3000, 0, 10, 1000}, {3000, 73, 10, 1000}, {5000, 27, 99}}},
        KeysMessage{1, 0, 0, 0, 0, 0, 0, 1, {}},
        DelayMessage{270000, 1800},
        HashMessage{45000, 17, 0xfedcba9876543210ull},
        DivergedMessage{630000},
        PauseMessage{true},
        ByeMessage{},
        ByeMessage{2, 5000, {{4000, 'w', 12}}},
        SealedMessage{true, {2, 0, 1, 255}},
        SealedMessage{false, std::vector<uint8_t>(kMaxSealedBytes, 7)},
    };
    for (const NetMessage& m : messages) {
        const std::optional<NetMessage> back = DecodeMessage(EncodeMessage(m));
        ASSERT_TRUE(back.has_value()) << "kind " << m.index();
        EXPECT_EQ(*back, m) << "kind " << m.index();
    }
}

std::vector<uint8_t> Bytes(const NetMessage& m) { return EncodeMessage(m); }

std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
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

// Only keys and pings, and what is sealed from them, may be lost or come
// out of order.
TEST(NetMessage, KeysAndPingsAloneGoUnsequenced) {
    EXPECT_TRUE(MayComeOutOfOrder(KeysMessage{}));
    EXPECT_TRUE(MayComeOutOfOrder(PingMessage{}));
    EXPECT_TRUE(MayComeOutOfOrder(SealedMessage{true, {1}}));
    for (const NetMessage& m : {NetMessage{HelloMessage{}}, NetMessage{DelayMessage{}}, NetMessage{HashMessage{}},
                                NetMessage{PauseMessage{}}, NetMessage{ByeMessage{}}, NetMessage{SealedMessage{false, {1}}}})
        EXPECT_FALSE(MayComeOutOfOrder(m)) << "kind " << m.index();
}

// Whatever does not fit its type exactly is nothing at all.
TEST(NetMessage, WhatDoesNotFitIsRefused) {
    const std::vector<uint8_t> keys = Bytes(KeysMessage{1, 0, 0, 0, 0, 0, 0, 100, {{50, 13, 0}, {60, 32, 0}}});
    constexpr size_t kCountAt = 65;  // the keys message's count of keys
    const BadCase cases[] = {
        {"empty", {}},
        {"unknown type 0", {0}},
        {"unknown type past the last", {12}},
        {"hello cut short", Cut(Bytes(HelloMessage{}), 1)},
        {"hello with a byte more", Longer(Bytes(HelloMessage{}))},
        {"welcome with no delay", Bytes(WelcomeMessage{kNetMagic, kNetProtocol, 0, 0, 0})},
        {"refusal of no known reason", {3, 9}},
        {"ping flag neither 0 nor 1", With(Bytes(PingMessage{}), 13, 2)},
        {"keys saying more than they have", With(keys, kCountAt, 3)},
        {"keys saying fewer than they have", With(keys, kCountAt, 1)},
        {"keys cut inside a key", Cut(keys, 1)},
        {"keys whose stamps go back", Bytes(KeysMessage{1, 0, 0, 0, 0, 0, 0, 100, {{60, 13, 0}, {50, 32, 0}}})},
        {"keys over the bound",
         Bytes(KeysMessage{1, 0, 0, 0, 0, 0, 0, 1, std::vector<StreamKey>(kMaxKeysPerMessage + 1)})},
        {"a key pressed after its stamp", Bytes(KeysMessage{1, 0, 0, 0, 0, 0, 0, 100, {{50, 13, 0, 51}}})},
        {"keys at a time past any poll count", Bytes(KeysMessage{1, ~0ull, 0, 0, 0, 0, 0, 1, {}})},
        {"keys of an absurd advantage", Bytes(KeysMessage{1, 0, int64_t{1} << 50, 0, 0, 0, 0, 1, {}})},
        {"keys complete past any poll count", Bytes(KeysMessage{1, 0, 0, 0, 0, 0, 0, ~0ull, {}})},
        {"delay of nothing", Bytes(DelayMessage{100, 0})},
        {"delay cut short", Cut(Bytes(DelayMessage{100, 9}), 1)},
        {"pause flag 2", {9, 2}},
        {"goodbye with a byte more", Longer(Bytes(ByeMessage{}))},
        {"goodbye whose stamps go back", Bytes(ByeMessage{0, 100, {{60, 13, 0}, {50, 32, 0}}})},
        {"oversized", std::vector<uint8_t>(kMaxPacketBytes + 1, 10)},
        {"sealed flag 2", {11, 2, 1}},
        {"sealed nothing", {11, 0}},
        {"sealed over the seal's bound", Longer(Bytes(SealedMessage{false, std::vector<uint8_t>(kMaxSealedBytes, 1)}))},
    };
    for (const BadCase& c : cases) EXPECT_FALSE(DecodeMessage(c.bytes).has_value()) << c.name;
}

TEST(NetMessage, RandomBytesNeverPassUnchecked) {
    uint32_t seed = 1;
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> bytes(1 + i % 40);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
        if (const std::optional<NetMessage> m = DecodeMessage(bytes)) {
            ++decoded;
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
