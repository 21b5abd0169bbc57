#pragma once
// A network duel's wire through a room of the room server, over one
// ordered, reliable connection to it (RoomChannel: the page's WebSocket).
// The host asks for a room and is given its code; the guest asks for the
// other seat by that code. Once the server has met the two seats, both
// lanes of the link (the game's messages, and the keys and pings that may
// elsewhere be lost) go as the payload of the server's relay messages, so
// here nothing is lost, doubled or overtaken. The server reads none of it:
// a SecureLink in front of this one locks the duel with its code, which the
// server is never told.
//
// A relayed payload is one piece of one duel message: a byte of flags (1
// when more pieces of the same message follow), the piece's number and how
// many of the other side's pieces this side has taken (each four bytes,
// little-endian), then the piece's bytes; a message longer than the relay's
// bound goes in several pieces, and one longer than the largest duel
// message is dropped. A payload of flags 2 carries only how many were taken;
// with 4 too, it asks the other side to send again all it has not had
// taken: pieces came past a gap.
//
// The connection to the server may drop in a duel (the page's line goes, or
// stops answering three stays running). The seat's token brings it back on
// a new connection while the server still keeps the seat (Resume); each
// side keeps every piece until the other has taken it and sends again, in
// order, what the other has not: when it comes back itself, when the server
// says the other seat has moved, and when the other asks. A piece taken
// before is dropped, so above this link nothing is lost or doubled.
//
// The wire greets as ENet's does: once the two are met the guest says
// hello first, and the host takes the guest as its partner when that
// hello is of this game and version, or refuses it; a guest the host has
// not answered yet says it again when the host moves to another way to the
// server (a window host turns to its WebSocket once it meets a page). The
// seat says it is still there every second, as the server asks. The host's
// room stream for its watchers may go along on the same connection.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/net_link.h"
#include "platform/net/room_channel.h"
#include "platform/net/room_message.h"

namespace spaceduel {

class RoomStreamSender;

class RelayLink : public NetLink {
public:
    // `build`: this game's version, as BuildTag() gives it.
    RelayLink(RoomChannel& channel, uint32_t build);

    // The first request, once: a new room (this machine hosts, player 1),
    // or the other seat of the room with this code (player 2).
    void MakeRoom();
    void JoinRoom(const RoomCode& code);
    // Or, instead, a seat this machine already holds through another way
    // to the server (the window's UDP): it moves to this connection with
    // the seat's token, and the duel goes on here.
    void MoveSeat(bool host, const RoomCode& code, const RoomToken& token);

    // The connection to the server went or stopped answering during the
    // duel: a new one may take the seat back with Resume() while the server
    // still keeps it (20 s after it last heard this seat); after that the
    // link is lost.
    bool Dropped() const { return dropped_; }
    // The seat goes on over `channel`, which outlives this link or the next
    // Resume; what the other side has not taken goes again.
    void Resume(RoomChannel& channel);

    // The room's code, once the server has made the room (the host's), or
    // the one asked for (the guest's).
    const std::optional<RoomCode>& Code() const { return code_; }
    // The server gave this machine its seat.
    bool Seated() const { return token_.has_value(); }
    // Both seats are taken.
    bool Met() const { return met_; }
    // The connection to the server failed or was closed by it, or the
    // server refused the first request (GoneReason() says which): this
    // link will never reach a partner.
    bool Lost() const { return lost_; }

    void Service(int waitMs) override;
    std::optional<NetMessage> Next() override;
    void Send(const NetMessage& message) override;
    std::vector<std::string> TakeNotices() override;
    bool HasPartner() const override { return partner_; }
    bool PartnerGone() const override { return gone_; }
    const std::string& GoneReason() const override { return goneReason_; }
    int64_t NowNs() const override { return channel_->NowNs(); }
    int64_t LastHeardNs() const override { return lastHeard_; }
    void ForgetPartner() override;
    void Close() override;

    // From now on the run's recording, as `sender` copies it, goes to the
    // room for its watchers, a few pieces at each Service; the server's
    // answers about it go back to `sender`. While a stream goes, Close ends
    // the duel but keeps the seat's connection for the stream's last lines
    // (written once the duel is over); it closes once the stream is let go
    // (StreamTo(nullptr)) and Close is asked again. A seat whose stream goes
    // may come back on a new connection (Resume) for those lines even once
    // the other seat has left.
    void StreamTo(RoomStreamSender* sender) { sender_ = sender; }
    // The machine goes away now (the page closed): what the server has not
    // taken of the stream goes at once, with no wait for its answers, then
    // the seat's goodbye, so the other seat and the watchers hear of it now.
    void LeaveNow();

    // The most bytes of a duel message one relay message carries.
    static constexpr size_t kPieceHeaderBytes = 9;
    static constexpr size_t kPieceBytes = kMaxPayloadBytes - kPieceHeaderBytes;
    // The most bytes of pieces kept for a partner that takes none.
    static constexpr size_t kMostUntakenBytes = 4 * 1024 * 1024;

private:
    void SendToServer(const RoomMessage& message);
    void Take(const RoomMessage& message);
    void TakePiece(const std::vector<uint8_t>& payload);
    void Received(const std::vector<uint8_t>& bytes);
    void Relay(const std::vector<uint8_t>& bytes);
    void Refuse(RefuseReason reason, const std::string& notice);
    void Lose(const std::string& reason);
    void SendStreamPiece(uint32_t offset, std::span<const uint8_t> piece);
    void Notice(const std::string& line);
    // The reliable lane under the pieces.
    void SendPiece(std::vector<uint8_t> piece);
    void SendNumbered(uint8_t flags, uint32_t number, std::span<const uint8_t> body);
    void Taken(uint32_t count);
    void SendAgain();
    void ForgetPieces();
    void Drop();

    RoomChannel* channel_;
    uint32_t build_;
    bool host_ = true;
    bool asked_ = false;
    std::optional<RoomCode> code_;
    std::optional<RoomToken> token_;
    bool met_ = false;
    PublicAddress other_;  // where the server last said the other seat is
    bool partner_ = false;
    bool heardPartner_ = false;  // the guest's: a refusal is only ever the host's first word
    bool refused_ = false;       // the host's: the caller was sent away
    bool gone_ = false;
    bool closed_ = false;
    bool lost_ = false;
    bool leaving_ = false;  // the duel is closed, the stream still goes
    std::string goneReason_;
    int64_t lastHeard_ = 0;
    int64_t lastStayNs_ = 0;
    std::vector<uint8_t> assembling_;  // the pieces of a duel message so far
    bool overlong_ = false;            // the message being assembled is past every bound: dropped
    int64_t badMessages_ = 0;
    std::deque<NetMessage> inbox_;
    struct Piece {
        uint32_t number;
        std::vector<uint8_t> bytes;  // the flag of more, then the piece's bytes
    };
    std::deque<Piece> untaken_;  // sent, not yet taken by the other side
    size_t untakenBytes_ = 0;
    uint32_t nextNumber_ = 0;    // the next piece sent
    uint32_t taken_ = 0;         // the other side's pieces taken, in order
    uint32_t toldTaken_ = 0;     // as the other side was last told
    std::optional<uint32_t> askedAgainAt_;  // this side's count when it last asked for pieces again
    std::optional<uint32_t> resentFor_;     // the other side's, when it last did
    bool dropped_ = false;
    int unansweredStays_ = 0;
    int64_t heardServerNs_ = 0;
    std::vector<std::string> notices_;
    RoomStreamSender* sender_ = nullptr;
    int64_t nextPumpNs_ = 0;
};

}  // namespace spaceduel
