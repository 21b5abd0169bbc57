/*
 * Collects a recording's bytes as they arrive and turns them into timed keys for the watching
 * game. Append and Cut only touch the few fields under the mutex. Next and the other queries of
 * the game's thread first call TakeIn, which cuts the new bytes into lines and has ReadLine check
 * them, so no separate pump call is needed. Once the end, a fault or a cut is reached, later bytes
 * are dropped, but keys already queued can still be taken.
 */
#include "platform/machine/growing_recording.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <variant>

#include "platform/key_script.h"
#include "platform/recorder.h"

namespace spaceduel {

namespace {

// No line of a recording is anywhere near this long.
constexpr size_t kLongestLine = 4096;

// The number after `prefix` in a comment line, if the line is just that.
std::optional<int64_t> NumberAfter(const std::string& line, std::string_view prefix) {
    if (line.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = line.substr(prefix.size());
    // Eighteen digits always fit in an int64_t, so stoll cannot overflow; a sign or an inner blank
    // is refused as well.
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    return std::stoll(digits);
}

std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

}  // namespace

void GrowingRecording::Append(std::span<const uint8_t> bytes) {
    const std::lock_guard lock(mutex_);
    // Bytes after a cut are neither kept nor counted in received_.
    if (cutWhy_) return;
    incoming_.append(bytes.begin(), bytes.end());
    received_ += bytes.size();
}

void GrowingRecording::Cut(const std::string& why) {
    const std::lock_guard lock(mutex_);
    if (!cutWhy_) cutWhy_ = why;
}

uint64_t GrowingRecording::Received() {
    const std::lock_guard lock(mutex_);
    return received_;
}

void GrowingRecording::TakeIn() {
    std::string bytes;
    std::optional<std::string> cut;
    {
        const std::lock_guard lock(mutex_);
        // Swapping keeps the lock short: lines are parsed outside it, so Append need not wait for
        // them.
        bytes.swap(incoming_);
        cut = cutWhy_;
    }
    size_t from = 0;
    while (!ended_ && from < bytes.size()) {
        const size_t newline = bytes.find('\n', from);
        const size_t to = newline == std::string::npos ? bytes.size() : newline;
        // A piece may stop mid-line: of "12 a\n13" the first line is read and "13" stays in
        // partial_, so a following "0 b\n" completes "130 b".
        partial_.append(bytes, from, to - from);
        from = to + 1;
        // Tested before the newline is, so a line that never ends cannot grow partial_ without
        // bound.
        if (partial_.size() > kLongestLine) {
            ++lineNo_;
            return Fail("a line longer than any recording's");
        }
        if (newline == std::string::npos) break;
        ++lineNo_;
        ReadLine(std::exchange(partial_, {}));
    }
    // Comes after the lines, so an end or fault found in them keeps its own message.
    if (cut && !ended_) {
        ended_ = true;
        endLine_ = *cut;
    }
}

// A key line is checked by the key script's own reader, one line at a
// time; the order of the lines is checked here.
void GrowingRecording::ReadLine(const std::string& raw) {
    const std::string line = Trimmed(raw);
    if (line.empty()) return;
    if (line[0] == '#') {
        if (const auto ms = NumberAfter(line, "# ms ")) {
            pendingMs_ = *ms;
        } else if (const auto polls = NumberAfter(line, "# polls ")) {
            if (*polls < quietBelow_) return Fail("polls " + std::to_string(*polls) + " go back");
            quietBelow_ = *polls;
        } else if (const auto end = NumberAfter(line, "# end polls ")) {
            if (*end < lastPoll_) return Fail("the end is below the last key's poll");
            endPolls_ = *end;
            quietBelow_ = std::max(quietBelow_, *end);
            ended_ = true;
            endLine_ = "the duel is over";
        } else if (line + "\n" == RecordingCopy::kFullLine) {
            ended_ = true;
            endLine_ = "the room's stream is full: watching ends here";
        }
        return;
    }
    // A fresh reader sees just this line, so its line number and poll order mean nothing here;
    // only its message is used.
    std::istringstream in(line);
    auto parsed = ParseKeyScript(in);
    if (const auto* fault = std::get_if<KeyScriptError>(&parsed)) return Fail(fault->message);
    const auto& keys = std::get<std::vector<ScriptedKey>>(parsed);
    if (keys.empty()) return;
    if (keys.front().poll < lastPoll_) return Fail("a key at a poll below the key before it");
    lastPoll_ = keys.front().poll;
    // Without a mark of its own, a line takes the previous time: after "# ms 1200", both "40 a"
    // and "52 b" get 1200.
    if (pendingMs_ >= 0) lastMs_ = pendingMs_;
    pendingMs_ = -1;
    quietBelow_ = std::max(quietBelow_, lastPoll_);
    for (const ScriptedKey& key : keys) ready_.push_back({key.poll, key.code, lastMs_});
}

void GrowingRecording::Fail(const std::string& message) {
    ended_ = true;
    // What came before the fault still plays; nothing after it does.
    endLine_ = "the room's stream is no recording (line " + std::to_string(lineNo_) + ": " + message + ")";
}

std::optional<WatchedKey> GrowingRecording::Next() {
    TakeIn();
    if (ready_.empty()) return std::nullopt;
    const WatchedKey key = ready_.front();
    ready_.pop_front();
    return key;
}

bool GrowingRecording::Ended() {
    TakeIn();
    // True may come while keys still wait in ready_, so a caller must also drain Next.
    return ended_;
}

int64_t GrowingRecording::QuietBelow() {
    TakeIn();
    return quietBelow_;
}

int64_t GrowingRecording::EndPolls() {
    TakeIn();
    return endPolls_;
}

int64_t GrowingRecording::ReachedMs() {
    TakeIn();
    // ReadLine keeps quietBelow_ at or above lastPoll_, so the difference is never negative: 500
    // and 800 give 300 polls past the last key's time.
    return MsAfterPolls(lastMs_, quietBelow_ - lastPoll_);
}

std::string GrowingRecording::EndLine() {
    TakeIn();
    return endLine_;
}

}  // namespace spaceduel
