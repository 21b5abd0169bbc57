/*
 * Bridges the browser's WebSocket events and a game that looks for messages when it likes. Open
 * starts the connection and returns before it is made; until the Opened event, Send queues in
 * `waiting_`, and afterwards it sends at once. Arrived queues messages in `arrived_` for Take. An
 * error, a close from either end or a message out of bounds sets `closed_`, after which nothing
 * more is queued or sent by Send, and `failure_` keeps the first reason.
 */
#include "platform/net/web_socket_channel.h"

#include <emscripten.h>

#include <utility>

#include "core/printable_text.h"
#include "platform/net/room_message.h"

namespace spaceduel {

namespace {

// More than the game ever leaves unread between two looks: a server that
// sends this much is no room server.
constexpr size_t kMostWaiting = 4096;

}  // namespace

std::unique_ptr<WebSocketChannel> WebSocketChannel::Open(const std::string& url, std::string& error) {
    if (!emscripten_websocket_is_supported()) {
        error = "this browser has no WebSocket, which playing a friend needs";
        return nullptr;
    }
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = nullptr;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0) {
        error = "the browser cannot connect to " + PrintableQuote(url);
        return nullptr;
    }
    std::unique_ptr<WebSocketChannel> channel(new WebSocketChannel(socket, url));
    // Each handler gets the channel's address as its user data, so the object has to stay where it
    // is; it lives on the heap and cannot be copied.
    emscripten_websocket_set_onopen_callback(socket, channel.get(), Opened);
    emscripten_websocket_set_onmessage_callback(socket, channel.get(), Arrived);
    emscripten_websocket_set_onerror_callback(socket, channel.get(), Failed);
    emscripten_websocket_set_onclose_callback(socket, channel.get(), Ended);
    return channel;
}

WebSocketChannel::WebSocketChannel(EMSCRIPTEN_WEBSOCKET_T socket, std::string url)
    : socket_(socket), url_(std::move(url)) {}

WebSocketChannel::~WebSocketChannel() {
    // A channel that has already failed or been closed skips the close, and only its handle is
    // deleted.
    if (!closed_) emscripten_websocket_close(socket_, 1000, "");
    // Its handlers go with it: no event finds this channel gone.
    emscripten_websocket_delete(socket_);
}

// The browser's clock gives milliseconds as a double; 1.5 becomes 1500000 ns.
int64_t WebSocketChannel::NowNs() const { return static_cast<int64_t>(emscripten_get_now() * 1e6); }

void WebSocketChannel::Fail(const std::string& why) {
    // The first reason stays. When Arrived refuses a message and closes the socket, the close
    // event that follows cannot replace its line with a vaguer one.
    if (closed_) return;
    closed_ = true;
    failure_ = why;
}

EM_BOOL WebSocketChannel::Opened(int, const EmscriptenWebSocketOpenEvent*, void* self) {
    auto& c = *static_cast<WebSocketChannel*>(self);
    // Never set back, so after a failure it still tells a connection that was lost from one that
    // was never made.
    c.open_ = true;
    // The exchange leaves `waiting_` empty, and the messages go out in the order Send was given
    // them.
    for (std::vector<uint8_t>& bytes : std::exchange(c.waiting_, {}))
        emscripten_websocket_send_binary(c.socket_, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return EM_TRUE;
}

EM_BOOL WebSocketChannel::Arrived(int, const EmscriptenWebSocketMessageEvent* event, void* self) {
    auto& c = *static_cast<WebSocketChannel*>(self);
    if (c.closed_) return EM_TRUE;
    // With 4096 messages untaken the next one ends the connection, so a game that does not look
    // cannot make the queue grow without end.
    if (event->isText || event->numBytes > kMaxRoomMessageBytes || c.arrived_.size() >= kMostWaiting) {
        c.Fail("the room server at " + c.url_ + " sent what no room server sends");
        emscripten_websocket_close(c.socket_, 1002, "");
        return EM_TRUE;
    }
    // Copied, because the event's data is only there during the callback.
    c.arrived_.emplace_back(event->data, event->data + event->numBytes);
    return EM_TRUE;
}

EM_BOOL WebSocketChannel::Failed(int, const EmscriptenWebSocketErrorEvent*, void* self) {
    auto& c = *static_cast<WebSocketChannel*>(self);
    c.Fail(c.open_ ? "the connection to the room server at " + c.url_ + " failed"
                   : "cannot reach the room server at " + c.url_);
    return EM_TRUE;
}

EM_BOOL WebSocketChannel::Ended(int, const EmscriptenWebSocketCloseEvent*, void* self) {
    auto& c = *static_cast<WebSocketChannel*>(self);
    c.Fail(c.open_ ? "the room server at " + c.url_ + " closed the connection"
                   : "cannot reach the room server at " + c.url_);
    return EM_TRUE;
}

void WebSocketChannel::Send(std::span<const uint8_t> message) {
    if (closed_) return;
    if (!open_) {
        waiting_.emplace_back(message.begin(), message.end());
        return;
    }
    emscripten_websocket_send_binary(socket_, const_cast<uint8_t*>(message.data()),
                                     static_cast<uint32_t>(message.size()));
}

// Also works once the channel is closed: messages that arrived before the end can still be
// fetched, once.
std::vector<std::vector<uint8_t>> WebSocketChannel::Take() { return std::exchange(arrived_, {}); }

void WebSocketChannel::Close() {
    if (closed_) return;
    emscripten_websocket_close(socket_, 1000, "");
    // Set here without waiting for the close event, so that when the event comes its Fail changes
    // nothing.
    closed_ = true;
    failure_ = "closed";
}

}  // namespace spaceduel
