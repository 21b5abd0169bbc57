#pragma once
// The server's rooms, without sockets: what arrived from whom, at what
// time, goes in; what to send to whom comes out, and one log line per room
// event or refusal. The transports (UDP, WebSocket) only carry the bytes,
// so the tests drive all of it with a clock of their own.
//
// A room has two seats (the host who asked for it, the guest who came by
// its code) and any number of watchers up to a bound. The server never
// reads the players' bytes: it relays them to the other seat, and keeps the
// stream they record for watchers, who read it from the start and then
// live, and can never send anything into the room.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/room_message.h"
#include "rooms/rate_limit.h"
#include "rooms/room_directory.h"

namespace spaceduel {

// Who is on the other end: a UDP address, or one WebSocket connection
// (`connection` tells the connections from one address apart).
struct Peer {
    PublicAddress address;
    uint64_t connection = 0;
    bool operator==(const Peer&) const = default;
};
std::string PeerText(const Peer& peer);

struct Outgoing {
    Peer to;
    std::vector<uint8_t> bytes;
};

struct RoomRules {
    std::chrono::steady_clock::duration unusedFor = std::chrono::minutes(10);    // a room ends
    std::chrono::steady_clock::duration seatHeldFor = std::chrono::seconds(20);  // a silent seat is lost
    std::chrono::steady_clock::duration watcherHeldFor = std::chrono::seconds(20);
    std::chrono::steady_clock::duration refreshEvery = std::chrono::minutes(1);  // the directory's entry
    size_t maxRooms = 100000;
    size_t maxWatchersPerRoom = 32;
    size_t maxStreamBytes = kMaxStreamBytes;
    size_t maxStreamBytesInAll = size_t{1} << 30;  // all rooms' streams together
    // How often a seat recording in order is told how far the stream is.
    std::chrono::steady_clock::duration recordAckEvery = std::chrono::milliseconds(200);
    // How many stream pieces one read brings.
    size_t piecesPerRead = 16;
    // Per address: rooms made, and seats or watches asked for by code.
    int roomsBurst = 5;
    std::chrono::steady_clock::duration roomEvery = std::chrono::seconds(10);
    int joinsBurst = 10;
    std::chrono::steady_clock::duration joinEvery = std::chrono::seconds(1);
    size_t maxAddresses = 1u << 16;
    // Log lines of refusals a second, so a flood does not fill the disk.
    int refusalLinesPerSecond = 20;
};

class RoomTable {
public:
    using Clock = std::chrono::steady_clock;
    using Log = std::function<void(const std::string&)>;

    RoomTable(RoomDirectory& directory, RoomRules rules, Log log);

    // One message from `from`; the answers are appended to `out`.
    void Receive(const Peer& from, std::span<const uint8_t> bytes, Clock::time_point now, std::vector<Outgoing>& out);
    // The connection is closed: nothing more goes to it (a seat stays held
    // for its token, a watcher is gone).
    void Closed(const Peer& peer, Clock::time_point now, std::vector<Outgoing>& out);
    // Seats lost, rooms ended, the directory kept up; call about once a second.
    void Tick(Clock::time_point now, std::vector<Outgoing>& out);

    size_t Rooms() const { return rooms_.size(); }
    size_t StreamBytes(const RoomCode& code) const;

private:
    struct Seat {
        bool held = false;
        RoomToken token{};
        Peer peer;
        bool confirmed = false;
        bool reachable = true;
        Clock::time_point lastHeard;
        Clock::time_point lastAck;
    };
    struct Watcher {
        RoomToken token{};
        Peer peer;
        Clock::time_point lastHeard;
        uint32_t sent = 0;  // how far the stream went to it
        bool confirmed = false;
    };
    struct Room {
        RoomCode code{};
        std::array<Seat, 2> seats;
        bool joined = false;  // a guest came: the code takes nobody else
        std::vector<uint8_t> stream;
        std::vector<Watcher> watchers;
        Clock::time_point lastUsed;
        Clock::time_point refreshed;
    };
    struct TokenHash {
        size_t operator()(const RoomToken& t) const;
    };
    struct CodeHash {
        size_t operator()(const RoomCode& c) const;
    };
    // Whose a token is: a seat (0, 1) or a watcher (kWatcher) of a room.
    static constexpr int kWatcher = 2;
    struct Holder {
        RoomCode code{};
        int role = 0;
    };

    void MakeRoom(const Peer& from, Clock::time_point now, std::vector<Outgoing>& out);
    // The seat `role` (0 the host, 1 the guest) held by `from`, with a fresh token.
    Seat& TakeSeat(Room& room, int role, const Peer& from, Clock::time_point now);
    // The room with this code here, or nothing once the asker was told
    // where it is or that there is none.
    Room* Find(const Peer& from, const RoomCode& code, const std::string& what, std::vector<Outgoing>& out);
    void Join(const Peer& from, const RoomCode& code, Clock::time_point now, std::vector<Outgoing>& out);
    void Watch(const Peer& from, const RoomCode& code, Clock::time_point now, std::vector<Outgoing>& out);
    // The seat a token message speaks for, once it is sure the sender holds
    // it at this address; otherwise answers and gives nothing.
    Seat* SeatFor(const Peer& from, const RoomToken& token, const StayRequest* stay, Room*& room, int& role,
                  std::vector<Outgoing>& out);
    void Stay(Room& room, int role, std::vector<Outgoing>& out);
    void Record(Room& room, int role, const RecordRequest& m, std::vector<Outgoing>& out);
    void Read(const Peer& from, const ReadRequest& m, Clock::time_point now, std::vector<Outgoing>& out);
    void SendStream(Room& room, Watcher& w, uint32_t from, std::vector<Outgoing>& out);
    void LoseSeat(Room& room, int role, const char* why, std::vector<Outgoing>& out);
    void EndRoom(std::unordered_map<RoomCode, Room, CodeHash>::iterator it, const char* why);
    void Introduce(Room& room, std::vector<Outgoing>& out);
    RoomToken NewToken(const RoomCode& code, int role);
    AddressProof ProofFor(const RoomToken& token, const Peer& peer) const;
    void Refuse(const Peer& to, RefusedReason reason, const std::string& what, std::vector<Outgoing>& out);
    void Refusal(const std::string& line);
    void Send(const Peer& to, const RoomMessage& m, std::vector<Outgoing>& out);

    RoomDirectory& directory_;
    RoomRules rules_;
    Log log_;
    RateLimit roomLimit_;
    RateLimit joinLimit_;
    std::array<uint8_t, 32> proofKey_{};
    std::unordered_map<RoomCode, Room, CodeHash> rooms_;
    std::unordered_map<RoomToken, Holder, TokenHash> tokens_;
    size_t streamBytesInAll_ = 0;
    Clock::time_point now_{};
    Clock::time_point refusalSecond_{};
    int refusalLines_ = 0;
    int refusalsUnlogged_ = 0;
};

}  // namespace spaceduel
