#pragma once
// The page's connection to the room server: a browser WebSocket of binary
// messages, one room message each. The browser brings its events while the
// game has handed the page its thread; they are kept here until the game
// looks. Nothing the server sends is taken past a room message's bound, and
// a text message or a flood ends the connection with a line.

#include <emscripten/websocket.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/room_channel.h"

namespace spaceduel {

class WebSocketChannel : public RoomChannel {
public:
    // A connection to `url` (ws:// or wss://) on its way; nothing, and a
    // line in `error`, when the browser will not make it.
    static std::unique_ptr<WebSocketChannel> Open(const std::string& url, std::string& error);
    ~WebSocketChannel() override;
    WebSocketChannel(const WebSocketChannel&) = delete;
    WebSocketChannel& operator=(const WebSocketChannel&) = delete;

    void Send(std::span<const uint8_t> message) override;
    std::vector<std::vector<uint8_t>> Take() override;
    bool Closed() const override { return closed_; }
    const std::string& Failure() const override { return failure_; }
    void Close() override;
    int64_t NowNs() const override;

    bool IsOpen() const { return open_; }

private:
    WebSocketChannel(EMSCRIPTEN_WEBSOCKET_T socket, std::string url);
    static EM_BOOL Opened(int, const EmscriptenWebSocketOpenEvent*, void* self);
    static EM_BOOL Arrived(int, const EmscriptenWebSocketMessageEvent* event, void* self);
    static EM_BOOL Failed(int, const EmscriptenWebSocketErrorEvent*, void* self);
    static EM_BOOL Ended(int, const EmscriptenWebSocketCloseEvent* event, void* self);
    void Fail(const std::string& why);

    EMSCRIPTEN_WEBSOCKET_T socket_;
    std::string url_;
    bool open_ = false;
    bool closed_ = false;
    std::string failure_;
    std::vector<std::vector<uint8_t>> waiting_;  // sent before it opened
    std::vector<std::vector<uint8_t>> arrived_;
};

}  // namespace spaceduel
