/*
 * Keeps the rooms and answers the requests about them, sending nothing itself: replies are
 * appended to the caller's out list. Receive decodes a message and hands it on by type; a token
 * leads to its room through tokens_, a code through Find. Seats and watchers are sent what others
 * play only after their address is confirmed, by SeatFor, by Read or by being a WebSocket peer.
 * Tick has to be called regularly, since silent seats, silent watchers and unused rooms go only
 * there. Every token in tokens_ must name a room in rooms_, as the lookups use at, which throws.
 */
#include "rooms/room_table.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace spaceduel {

namespace {

const char* SeatName(int role) { return role == 0 ? "host" : "guest"; }

bool Confirmed(const Peer& peer) {
    // A WebSocket peer came through a TCP handshake: its address answers.
    return peer.address.transport == Transport::WebSocket;
}

}  // namespace

std::string PeerText(const Peer& peer) {
    const auto& ip = peer.address.ip;
    // The longest text fits: udp, a space and a bracket take 5 characters, eight groups of four
    // with their colons 39, the bracket and port 7, so 51 and the closing zero.
    char text[64];
    const bool mapped =
        std::all_of(ip.begin(), ip.begin() + 10, [](uint8_t b) { return b == 0; }) && ip[10] == 0xff && ip[11] == 0xff;
    const char* kind = peer.address.transport == Transport::Udp ? "udp" : "ws";
    if (mapped) {
        std::snprintf(text, sizeof text, "%s %u.%u.%u.%u:%u", kind, ip[12], ip[13], ip[14], ip[15], peer.address.port);
    } else {
        int n = std::snprintf(text, sizeof text, "%s [", kind);
        for (int i = 0; i < 16; i += 2)
            n += std::snprintf(text + n, sizeof text - n, "%s%x", i ? ":" : "", ip[i] << 8 | ip[i + 1]);
        std::snprintf(text + n, sizeof text - n, "]:%u", peer.address.port);
    }
    return text;
}

size_t RoomTable::TokenHash::operator()(const RoomToken& t) const {
    uint64_t v = 0;
    std::memcpy(&v, t.data(), sizeof v);  // the token is random already
    return static_cast<size_t>(v);
}

size_t RoomTable::CodeHash::operator()(const RoomCode& c) const {
    return std::hash<std::string_view>{}(std::string_view(c.data(), c.size()));
}

RoomTable::RoomTable(RoomDirectory& directory, RoomRules rules, Log log)
    : directory_(directory),
      rules_(rules),
      log_(std::move(log)),
      roomLimit_(rules.roomsBurst, rules.roomEvery, rules.maxAddresses),
      joinLimit_(rules.joinsBurst, rules.joinEvery, rules.maxAddresses) {
    if (sodium_init() < 0) throw std::runtime_error("the system's random generator cannot be used");
    randombytes_buf(proofKey_.data(), proofKey_.size());
}

size_t RoomTable::StreamBytes(const RoomCode& code) const {
    const auto it = rooms_.find(code);
    return it == rooms_.end() ? 0 : it->second.stream.size();
}

void RoomTable::Send(const Peer& to, const RoomMessage& m, std::vector<Outgoing>& out) {
    out.push_back({to, EncodeRoomMessage(m)});
}

// Logs at most refusalLinesPerSecond lines in a window of a second and counts the rest. With a
// bound of 5, eight refusals in one second give five lines; the count of 3 is written when the
// next refusal comes after that second, and not before.
void RoomTable::Refusal(const std::string& line) {
    if (now_ - refusalSecond_ >= std::chrono::seconds(1)) {
        if (refusalsUnlogged_ > 0)
            log_("refused " + std::to_string(refusalsUnlogged_) + " more requests, not logged one by one");
        refusalSecond_ = now_;
        refusalLines_ = 0;
        refusalsUnlogged_ = 0;
    }
    if (refusalLines_ < rules_.refusalLinesPerSecond) {
        ++refusalLines_;
        log_(line);
    } else {
        ++refusalsUnlogged_;
    }
}

void RoomTable::Refuse(const Peer& to, RefusedReason reason, const std::string& what, std::vector<Outgoing>& out) {
    Refusal("refused " + PeerText(to) + ": " + what + " (" + RefusedText(reason) + ")");
    Send(to, RefusedReply{reason}, out);
}

// Makes a token no one holds and enters it in tokens_. Whoever ends a seat or a watcher has to
// erase it there again, as LoseSeat, EndRoom, Closed and Tick do, or a later request would look
// for a room that is gone.
RoomToken RoomTable::NewToken(const RoomCode& code, int role) {
    RoomToken token;
    do {
        randombytes_buf(token.data(), token.size());
    } while (tokens_.contains(token));
    tokens_[token] = Holder{code, role};
    return token;
}

// A keyed hash of the token and of where the request came from, so nothing has to be kept for an
// address on trial: SeatFor works the proof out again and compares. Another address, port or
// connection gives another proof.
AddressProof RoomTable::ProofFor(const RoomToken& token, const Peer& peer) const {
    std::array<uint8_t, kTokenBytes + 16 + 2 + 8> in{};
    std::memcpy(in.data(), token.data(), kTokenBytes);
    std::memcpy(in.data() + kTokenBytes, peer.address.ip.data(), 16);
    in[kTokenBytes + 16] = static_cast<uint8_t>(peer.address.port);
    in[kTokenBytes + 17] = static_cast<uint8_t>(peer.address.port >> 8);
    std::memcpy(in.data() + kTokenBytes + 18, &peer.connection, 8);
    AddressProof proof;
    crypto_generichash(proof.data(), proof.size(), in.data(), in.size(), proofKey_.data(), proofKey_.size());
    return proof;
}

void RoomTable::Receive(const Peer& from, std::span<const uint8_t> bytes, Clock::time_point now,
                        std::vector<Outgoing>& out) {
    now_ = now;
    const std::optional<RoomMessage> message = DecodeRoomMessage(bytes);
    // The visit below handles eight request types; a message of a later index can be decoded but
    // is no request, and goes the way of garbage.
    if (!message || message->index() >= 8) {
        // Not a request: no answer at all, so garbage never draws bytes.
        Refusal("refused " + PeerText(from) + ": " + std::to_string(bytes.size()) + " bytes that are no request");
        return;
    }
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, MakeRoomRequest>) {
                MakeRoom(from, now, out);
            } else if constexpr (std::is_same_v<T, JoinRoomRequest>) {
                Join(from, m.code, now, out);
            } else if constexpr (std::is_same_v<T, WatchRoomRequest>) {
                Watch(from, m.code, now, out);
            } else if constexpr (std::is_same_v<T, ReadRequest>) {
                Read(from, m, now, out);
            } else if constexpr (std::is_same_v<T, StayRequest> || std::is_same_v<T, RelayRequest> ||
                                 std::is_same_v<T, RecordRequest> || std::is_same_v<T, ByeRequest>) {
                Room* room = nullptr;
                int role = 0;
                // Only a stay can carry the proof that moves a seat. For the other kinds SeatFor
                // gets a null, and a UDP client at a new address is sent a proof to return.
                const StayRequest* stay = nullptr;
                if constexpr (std::is_same_v<T, StayRequest>) stay = &m;
                Seat* seat = SeatFor(from, m.token, stay, room, role, out);
                if (!seat) return;
                seat->lastHeard = now;
                // Closed clears this when a connection ends; any message accepted for the seat
                // sets it again.
                seat->reachable = true;
                room->lastUsed = now;
                if constexpr (std::is_same_v<T, StayRequest>) {
                    Stay(*room, role, out);
                } else if constexpr (std::is_same_v<T, RelayRequest>) {
                    Seat& other = room->seats[1 - role];
                    if (other.held && other.confirmed && other.reachable)
                        Send(other.peer, RelayedReply{m.payload}, out);
                } else if constexpr (std::is_same_v<T, RecordRequest>) {
                    Record(*room, role, m, out);
                } else {
                    LoseSeat(*room, role, "left", out);
                }
            }
        },
        *message);
}

void RoomTable::MakeRoom(const Peer& from, Clock::time_point now, std::vector<Outgoing>& out) {
    if (!roomLimit_.Allow(from.address.ip, now)) return Refuse(from, RefusedReason::TooMany, "a room", out);
    if (rooms_.size() >= rules_.maxRooms) return Refuse(from, RefusedReason::ServerFull, "a room", out);
    RoomCode code{};
    bool claimed = false;
    for (int tries = 0; tries < 8 && !claimed; ++tries) {
        for (char& c : code) c = kRoomCodeAlphabet[randombytes_uniform(sizeof kRoomCodeAlphabet - 1)];
        // The table is asked first, so the directory is asked only for a code that is free here.
        // With LocalDirectory, whose Claim is always true, this check is what keeps codes unique.
        claimed = !rooms_.contains(code) && directory_.Claim(code);
    }
    if (!claimed) return Refuse(from, RefusedReason::ServerFull, "a room (no free code)", out);
    Room& room = rooms_[code];
    room.code = code;
    room.lastUsed = room.refreshed = now;
    const Seat& host = TakeSeat(room, 0, from, now);
    log_("room " + CodeText(code) + " made by " + PeerText(from));
    Send(from, RoomMadeReply{code, host.token}, out);
}

// Gives the seat to a player under a new token. A UDP peer starts unconfirmed and becomes
// confirmed in SeatFor, when the token comes back from the same address.
RoomTable::Seat& RoomTable::TakeSeat(Room& room, int role, const Peer& from, Clock::time_point now) {
    Seat& seat = room.seats[role];
    seat.held = true;
    seat.token = NewToken(room.code, role);
    seat.peer = from;
    seat.confirmed = Confirmed(from);
    seat.lastHeard = now;
    return seat;
}

// On a null return the client has been answered already, with the other server's address or a
// refusal, so callers just return. The pointer stays good until the room is erased.
RoomTable::Room* RoomTable::Find(const Peer& from, const RoomCode& code, const std::string& what,
                                 std::vector<Outgoing>& out) {
    const auto it = rooms_.find(code);
    if (it != rooms_.end()) return &it->second;
    if (std::optional<std::string> there = directory_.FindElsewhere(code)) {
        log_("room " + CodeText(code) + " asked of " + PeerText(from) + ": it is on " + *there);
        Send(from, ElsewhereReply{*there}, out);
    } else {
        Refuse(from, RefusedReason::NoSuchRoom, what, out);
    }
    return nullptr;
}

void RoomTable::Join(const Peer& from, const RoomCode& code, Clock::time_point now, std::vector<Outgoing>& out) {
    const std::string what = "a seat in " + CodeText(code);
    // Counted before the code is looked up, so wrong codes use up the allowance too; Watch draws
    // on the same one.
    if (!joinLimit_.Allow(from.address.ip, now)) return Refuse(from, RefusedReason::TooMany, what, out);
    Room* found = Find(from, code, what, out);
    if (!found) return;
    Room& room = *found;
    if (!room.seats[0].held) return Refuse(from, RefusedReason::NoSuchRoom, what, out);
    if (room.joined) {
        // The guest's reply was lost on the way and it asks again from the
        // same address: it hears its own seat's token once more.
        const Seat& guest = room.seats[1];
        if (guest.held && guest.peer == from) {
            room.lastUsed = now;
            Send(from, JoinedReply{guest.token}, out);
            Introduce(room, out);
            return;
        }
        return Refuse(from, RefusedReason::RoomFull, what, out);
    }
    // Set once and not cleared when the guest leaves: the guest's seat is given out once in a
    // room's life.
    room.joined = true;
    room.lastUsed = now;
    const Seat& guest = TakeSeat(room, 1, from, now);
    log_("room " + CodeText(code) + " joined by " + PeerText(from));
    Send(from, JoinedReply{guest.token}, out);
    Introduce(room, out);
}

void RoomTable::Watch(const Peer& from, const RoomCode& code, Clock::time_point now, std::vector<Outgoing>& out) {
    const std::string what = "to watch " + CodeText(code);
    if (!joinLimit_.Allow(from.address.ip, now)) return Refuse(from, RefusedReason::TooMany, what, out);
    Room* found = Find(from, code, what, out);
    if (!found) return;
    Room& room = *found;
    if (room.watchers.size() >= rules_.maxWatchersPerRoom) return Refuse(from, RefusedReason::RoomFull, what, out);
    Watcher w;
    w.token = NewToken(code, kWatcher);
    w.peer = from;
    w.lastHeard = now;
    w.confirmed = Confirmed(from);
    room.watchers.push_back(w);
    log_("room " + CodeText(code) + " watched by " + PeerText(from));
    Send(from, WatchingReply{w.token}, out);
}

// Finds the seat a token belongs to and makes sure the sender is where the seat is. A null return
// means that an answer is already in out, a refusal or a proof to send back. A UDP client at a new
// address takes two trips: its first message draws the proof, and a stay carrying it from that
// address moves the seat. A WebSocket client moves it at once.
RoomTable::Seat* RoomTable::SeatFor(const Peer& from, const RoomToken& token, const StayRequest* stay, Room*& room,
                                    int& role, std::vector<Outgoing>& out) {
    const auto holder = tokens_.find(token);
    if (holder == tokens_.end()) {
        Refuse(from, RefusedReason::NotYours, "an unknown token", out);
        return nullptr;
    }
    if (holder->second.role == kWatcher) {
        Refuse(from, RefusedReason::NotYours, "a watcher of " + CodeText(holder->second.code) + " may not send", out);
        return nullptr;
    }
    room = &rooms_.at(holder->second.code);
    role = holder->second.role;
    Seat& seat = room->seats[role];
    if (from == seat.peer) {
        // The token went to this address alone: it receives there.
        if (!seat.confirmed) {
            seat.confirmed = true;
            Introduce(*room, out);
        }
        return &seat;
    }
    // The seat's player is back from somewhere else (a new line, a new
    // mapping on its router): it moves once that address shows it receives.
    const AddressProof proof = ProofFor(token, from);
    if (!Confirmed(from) &&
        (!stay || !stay->proof || sodium_memcmp(stay->proof->data(), proof.data(), kProofBytes) != 0)) {
        Send(from, ProveAddressReply{proof}, out);
        return nullptr;
    }
    log_("room " + CodeText(room->code) + ": the " + SeatName(role) + " is back from " + PeerText(from));
    seat.peer = from;
    seat.confirmed = true;
    Introduce(*room, out);
    return &seat;
}

// Tells each player the other's address, once both are confirmed. It is called after whatever
// could complete or change the pair: a join, a first confirmation or a move.
void RoomTable::Introduce(Room& room, std::vector<Outgoing>& out) {
    Seat& host = room.seats[0];
    Seat& guest = room.seats[1];
    if (!host.held || !guest.held || !host.confirmed || !guest.confirmed) return;
    if (host.reachable) Send(host.peer, MetReply{0, guest.peer.address}, out);
    if (guest.reachable) Send(guest.peer, MetReply{1, host.peer.address}, out);
}

// Every stay is answered, so a lost introduction comes again within a
// second and the routers on the way keep the seat's mapping open.
void RoomTable::Stay(Room& room, int role, std::vector<Outgoing>& out) {
    Seat& seat = room.seats[role];
    const Seat& other = room.seats[1 - role];
    if (other.held && other.confirmed) {
        Send(seat.peer, MetReply{static_cast<uint8_t>(role), other.peer.address}, out);
    } else {
        Send(seat.peer, WaitingReply{static_cast<uint8_t>(role)}, out);
    }
}

// Appends what is new in a piece and skips what the stream has. With 100 bytes held, 50 at offset
// 80 end at 130, so 20 are skipped and 30 appended. A piece at 120 would leave a gap: nothing is
// stored, and the reply of 100 tells the sender where to go on.
void RoomTable::Record(Room& room, int role, const RecordRequest& m, std::vector<Outgoing>& out) {
    const size_t size = room.stream.size();
    // Widened before the sum, so an offset near the top of its range does not wrap.
    const size_t end = size_t{m.offset} + m.payload.size();
    Seat& seat = room.seats[role];
    if (m.offset <= size && end > size) {
        if (end > rules_.maxStreamBytes || streamBytesInAll_ + (end - size) > rules_.maxStreamBytesInAll) {
            return Refuse(seat.peer, RefusedReason::TooLong, "more stream for " + CodeText(room.code), out);
        }
        room.stream.insert(room.stream.end(), m.payload.begin() + static_cast<std::ptrdiff_t>(size - m.offset),
                           m.payload.end());
        streamBytesInAll_ += end - size;
        // Only confirmed watchers that stood at the old end get the new bytes unasked; one that is
        // behind would see a gap, and catches up through Read.
        for (Watcher& w : room.watchers)
            if (w.confirmed && w.sent == size) SendStream(room, w, static_cast<uint32_t>(size), out);
    }
    // A piece that landed where its sender thought is acknowledged a few
    // times a second, all together; any other at once, so the sender knows
    // where the stream stands.
    if (m.offset == size && now_ - seat.lastAck < rules_.recordAckEvery) return;
    seat.lastAck = now_;
    Send(seat.peer, RecordedReply{static_cast<uint32_t>(room.stream.size())}, out);
}

// Sends at most piecesPerRead pieces from an offset on and notes where it stopped. With 2500
// bytes, pieces of 1000 and two per read, it sends 0 to 1000 and 1000 to 2000 and sets sent to
// 2000; the watcher has to ask for the rest.
void RoomTable::SendStream(Room& room, Watcher& w, uint32_t from, std::vector<Outgoing>& out) {
    const uint32_t total = static_cast<uint32_t>(room.stream.size());
    uint32_t at = std::min(from, total);
    size_t pieces = 0;
    // Runs at least once, so a watcher already at the end gets an empty piece and learns the
    // total.
    do {
        const uint32_t n = std::min<uint32_t>(total - at, kMaxPayloadBytes);
        Send(w.peer, StreamReply{at, total, {room.stream.begin() + at, room.stream.begin() + at + n}}, out);
        at += n;
    } while (at < total && ++pieces < rules_.piecesPerRead);
    w.sent = at;
}

void RoomTable::Read(const Peer& from, const ReadRequest& m, Clock::time_point now, std::vector<Outgoing>& out) {
    const auto holder = tokens_.find(m.token);
    if (holder == tokens_.end() || holder->second.role != kWatcher) {
        return Refuse(from, RefusedReason::NotYours, "a read without a watcher's token", out);
    }
    Room& room = rooms_.at(holder->second.code);
    const auto w =
        std::find_if(room.watchers.begin(), room.watchers.end(), [&](const Watcher& x) { return x.token == m.token; });
    // Unlike a seat, a watcher cannot move to another address; from there it has to ask to watch
    // again.
    if (w == room.watchers.end() || !(w->peer == from)) {
        return Refuse(from, RefusedReason::NotYours, "a watcher's token from another address", out);
    }
    // The token came back from the address it was sent to. The room's lastUsed is left alone, so
    // watchers do not keep a room from expiring.
    w->confirmed = true;
    w->lastHeard = now;
    SendStream(room, *w, m.offset, out);
}

// Frees the token at once, so later messages with it are refused, but leaves the room and its
// stream in place: watchers can go on reading until Tick expires the room.
void RoomTable::LoseSeat(Room& room, int role, const char* why, std::vector<Outgoing>& out) {
    Seat& seat = room.seats[role];
    tokens_.erase(seat.token);
    seat.held = false;
    log_("room " + CodeText(room.code) + ": the " + SeatName(role) + " " + why);
    Seat& other = room.seats[1 - role];
    if (other.held && other.confirmed && other.reachable) Send(other.peer, GoneReply{static_cast<uint8_t>(role)}, out);
    // The watchers learn it too: once the host is gone its stream grows no more.
    for (const Watcher& w : room.watchers)
        if (w.confirmed) Send(w.peer, GoneReply{static_cast<uint8_t>(role)}, out);
}

// Tokens go while the room still lists them, and the room itself last, because the log line reads
// it. No one is sent a message about it.
void RoomTable::EndRoom(std::unordered_map<RoomCode, Room, CodeHash>::iterator it, const char* why) {
    Room& room = it->second;
    for (const Seat& s : room.seats)
        if (s.held) tokens_.erase(s.token);
    for (const Watcher& w : room.watchers) tokens_.erase(w.token);
    directory_.Release(room.code);
    streamBytesInAll_ -= room.stream.size();
    log_("room " + CodeText(room.code) + " " + why + " (" + std::to_string(room.stream.size()) + " bytes of stream, " +
         std::to_string(room.watchers.size()) + " watchers)");
    rooms_.erase(it);
}

// A closed connection ends its watchers but not its seats: a seat is only marked as out of reach,
// and its player may come back with the token until seatHeldFor has passed.
void RoomTable::Closed(const Peer& peer, Clock::time_point now, std::vector<Outgoing>&) {
    now_ = now;
    for (auto& [code, room] : rooms_) {
        for (Seat& s : room.seats)
            if (s.held && s.peer == peer) s.reachable = false;
        std::erase_if(room.watchers, [&](const Watcher& w) {
            if (!(w.peer == peer)) return false;
            tokens_.erase(w.token);
            return true;
        });
    }
}

void RoomTable::Tick(Clock::time_point now, std::vector<Outgoing>& out) {
    now_ = now;
    for (auto it = rooms_.begin(); it != rooms_.end();) {
        Room& room = it->second;
        for (int role = 0; role < 2; ++role) {
            if (room.seats[role].held && now - room.seats[role].lastHeard > rules_.seatHeldFor)
                LoseSeat(room, role, "was not heard for too long", out);
        }
        std::erase_if(room.watchers, [&](const Watcher& w) {
            if (now - w.lastHeard <= rules_.watcherHeldFor) return false;
            tokens_.erase(w.token);
            return true;
        });
        if (now - room.lastUsed > rules_.unusedFor) {
            // The iterator moves on before EndRoom erases the old entry; erasing from an
            // unordered_map leaves the other iterators good.
            EndRoom(it++, "expired unused");
            continue;
        }
        if (now - room.refreshed >= rules_.refreshEvery) {
            directory_.Refresh(room.code);
            room.refreshed = now;
        }
        ++it;
    }
    roomLimit_.Forget(now);
    joinLimit_.Forget(now);
}

}  // namespace spaceduel
