#include "platform/net/room_message.h"

#include <gtest/gtest.h>

#include <vector>

namespace spaceduel {
namespace {

RoomToken TokenOf(uint8_t seed) {
    RoomToken t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint8_t>(seed + i * 7);
    return t;
}

// Every message comes back from its bytes as it was.
TEST(RoomMessage, EachKindComesBackWhole) {
    const RoomCode code = *ParseRoomCode("K7M2QX");
    PublicAddress address{Transport::WebSocket, {}, 50123};
    address.ip[10] = address.ip[11] = 0xff;
    address.ip[12] = 203;
    const RoomMessage messages[] = {
        MakeRoomRequest{},
        JoinRoomRequest{code},
        WatchRoomRequest{code},
        StayRequest{TokenOf(1), std::nullopt},
        StayRequest{TokenOf(2), AddressProof{1, 2, 3, 4, 5, 6, 7, 8}},
        RelayRequest{TokenOf(3), {9, 8, 7}},
        RecordRequest{TokenOf(4), 123456, std::vector<uint8_t>(kMaxPayloadBytes, 0xab)},
        ReadRequest{TokenOf(5), 77},
        ByeRequest{TokenOf(6)},
        RoomMadeReply{code, TokenOf(7)},
        JoinedReply{TokenOf(8)},
        WatchingReply{TokenOf(9)},
        MetReply{1, address},
        WaitingReply{0},
        ProveAddressReply{AddressProof{8, 7, 6, 5, 4, 3, 2, 1}},
        RelayedReply{{1}},
        RecordedReply{4096},
        StreamReply{10, 20, {1, 2, 3}},
        StreamReply{5, 5, {}},
        GoneReply{1},
        ElsewhereReply{"duel2.example.org:7540"},
        RefusedReply{RefusedReason::TooMany},
    };
    for (const RoomMessage& m : messages) {
        const std::vector<uint8_t> bytes = EncodeRoomMessage(m);
        const std::optional<RoomMessage> back = DecodeRoomMessage(bytes);
        ASSERT_TRUE(back.has_value()) << "kind " << m.index();
        EXPECT_EQ(*back, m) << "kind " << m.index();
    }
}

// The first requests are exactly padded, so the answers fit inside them.
TEST(RoomMessage, FirstRequestsArePaddedAndAnswersFitInside) {
    const RoomCode code = *ParseRoomCode("ABCDEF");
    for (const RoomMessage& m :
         {RoomMessage{MakeRoomRequest{}}, RoomMessage{JoinRoomRequest{code}}, RoomMessage{WatchRoomRequest{code}}})
        EXPECT_EQ(EncodeRoomMessage(m).size(), kRequestBytes);
    PublicAddress a;
    for (const RoomMessage& m :
         {RoomMessage{RoomMadeReply{code, {}}}, RoomMessage{JoinedReply{}}, RoomMessage{WatchingReply{}},
          RoomMessage{MetReply{0, a}}, RoomMessage{ElsewhereReply{std::string(kMaxServerNameBytes, 'x')}},
          RoomMessage{RefusedReply{}}})
        EXPECT_LE(EncodeRoomMessage(m).size(), kRequestBytes) << "kind " << m.index();
}

std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

TEST(RoomMessage, MalformedBytesDecodeToNothing) {
    const std::vector<uint8_t> join = EncodeRoomMessage(JoinRoomRequest{*ParseRoomCode("ABCDEF")});
    std::vector<uint8_t> shortJoin = join;
    shortJoin.pop_back();
    std::vector<uint8_t> longJoin = join;
    longJoin.push_back(0);
    std::vector<uint8_t> oversized = EncodeRoomMessage(RelayRequest{TokenOf(1), {1}});
    oversized.resize(oversized.size() + kMaxPayloadBytes, 1);
    const std::vector<uint8_t> emptyRelay = EncodeRoomMessage(RelayRequest{TokenOf(1), {}});
    const std::vector<uint8_t> stream = EncodeRoomMessage(StreamReply{10, 12, {1, 2}});
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {0x00},
        {0x7f, 1, 2, 3},
        {0xff},
        shortJoin,
        longJoin,
        With(join, 1, 'O'),  // a look-alike is no code sign
        With(join, 40, 1),   // the padding is zero
        oversized,
        emptyRelay,
        With(stream, 5, 11),  // a piece past the stream's end
        {0x04, 1, 2, 3},      // a token is whole
        {0x8c, 0},            // no such refusal
        {0x8c, 9},
        {0x8b, 3, 'a', ' ', 'b'},  // a server name is printable, without spaces
        {0x84, 2},                 // there are two seats
    };
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(DecodeRoomMessage(bad[i]).has_value()) << "case " << i;
}

TEST(RoomMessage, CodesAsPlayersTypeThem) {
    struct Case {
        const char* typed;
        const char* code;  // nullptr: not a code
    };
    const Case cases[] = {
        {"K7M2QX", "K7M2QX"}, {"k7m-2qx", "K7M2QX"}, {" k7m 2qx ", "K7M2QX"}, {"K7M2Q", nullptr},  {"K7M2QXA", nullptr},
        {"K7M2Q0", nullptr},  {"I7M2QX", nullptr},   {"", nullptr},           {"K7M2Q!", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<RoomCode> code = ParseRoomCode(c.typed);
        if (c.code) {
            ASSERT_TRUE(code.has_value()) << c.typed;
            EXPECT_EQ(CodeText(*code), c.code);
        } else {
            EXPECT_FALSE(code.has_value()) << c.typed;
        }
    }
}

}  // namespace
}  // namespace spaceduel
