/*
 * Carries the game's calls to functions on Module.page, and the page's events back. Text goes out
 * through UTF8ToString as a new JavaScript string and comes in by stringToUTF8, which cuts it to
 * the given buffer; the frame and an event's numbers are reached by address in the module's
 * memory. Events are pulled: page_next_event takes the oldest off the page's queue and turns the
 * raw buffers into a PageEvent. The EM_ASYNC_JS calls suspend the calling C++ until the page's
 * promise settles.
 */
#include "platform/web/page_calls.h"

#include <emscripten.h>

// The page's side of each call is one line into the run's object that the
// page gave this instance of the game (Module.page, in web/page.js).
// clang-format off
EM_JS(int, page_next_event_raw, (char* code, int codeSize, int* numbers, double* value), {
    const e = Module.page.events.shift();
    if (!e) return 0;
    stringToUTF8(e.code || "", code, codeSize);
    HEAP32[numbers >> 2] = e.label || 0;
    HEAP32[(numbers >> 2) + 1] = e.modifiers || 0;
    HEAP32[(numbers >> 2) + 2] = e.pad || 0;
    HEAP32[(numbers >> 2) + 3] = e.input || 0;
    HEAPF64[value >> 3] = e.value || 0;
    return e.kind;
});
EM_JS(void, page_open, (), { Module.page.open(); });
// HEAP32 counts in steps of 4 bytes, hence boxes >> 2: two boxes at address 1000 are its elements
// 250 to 257. Array.from copies them out, while the pixels go as the whole heap and an offset into
// it.
EM_JS(void, page_frame, (const uint32_t* rgba, const int32_t* boxes, int count), {
    Module.page.frame(HEAPU8, rgba, Array.from(HEAP32.subarray(boxes >> 2, (boxes >> 2) + 4 * count)));
});
EM_JS(int, page_modifiers, (), { return Module.page.modifiers; });
EM_JS(void, page_poll_pads, (), { Module.page.pollPads(); });
EM_JS(void, page_tone, (int hz, double atMs), { Module.page.tone(hz, atMs); });
EM_JS(void, page_silence, (bool silent, double atMs), { Module.page.silence(silent, atMs); });
EM_JS(void, page_signs, (bool paused, int sound), { Module.page.signs(paused, sound); });
EM_JS(void, page_room_invitation, (const char* room, const char* duel), {
    Module.page.roomInvitation(UTF8ToString(room), UTF8ToString(duel));
});
EM_JS(void, page_say, (const char* line), { Module.page.sayLine(UTF8ToString(line)); });
EM_ASYNC_JS(void, page_yield_async, (), { await Module.page.yieldNow(); });
EM_ASYNC_JS(void, page_sleep_async, (int ms), { await Module.page.sleep(ms); });
EM_ASYNC_JS(void, page_rest_async, (int ms), { await Module.page.rest(ms); });
EM_JS(void, page_polls, (double polls), { Module.page.polls = polls; });
EM_JS(void, page_computer_seats, (bool one, bool two), { Module.page.computerSeats(one, two); });
EM_JS(void, page_menu_chose, (const char* words), { Module.page.menuChose(UTF8ToString(words)); });
// Counts UTF-8 bytes, not characters, and one more for the NUL: a lone "é" gives 3, the size
// page_memory needs to write it whole.
EM_JS(int, page_memory_size, (), { return lengthBytesUTF8(Module.page.memory()) + 1; });
EM_JS(void, page_memory, (char* into, int size), { stringToUTF8(Module.page.memory(), into, size); });
EM_JS(bool, page_keep_memory, (const char* text), { return Module.page.keepMemory(UTF8ToString(text)); });
EM_JS(void, page_memory_problem, (const char* line), { Module.page.memoryProblem(UTF8ToString(line)); });
EM_JS(void, page_volume, (int volume), { Module.page.volume(volume); });
EM_JS(void, page_own_keys, (), { Module.page.ownKeys(); });
EM_JS(void, page_ended, (bool refused), { Module.page.ended(refused); });
// clang-format on

// The asynchronous two are reached through plain functions: an import of
// emscripten's asynchronous kind is known by its own name alone.
void page_yield() { page_yield_async(); }
void page_sleep(int ms) { page_sleep_async(ms); }
void page_rest(int ms) { page_rest_async(ms); }

namespace spaceduel {

bool page_next_event(PageEvent& event) {
    char code[256];
    int numbers[4];
    double value = 0;
    const int kind = page_next_event_raw(code, sizeof code, numbers, &value);
    // Kind 0 means an empty queue: the buffers were not written then, so they must not be read,
    // and event stays as it was.
    if (kind == 0) return false;
    // The cast checks nothing, so the page's numbers must match the enum, which counts on from
    // KeyDown = 1: PadConnected is 6.
    event.kind = static_cast<PageEvent::Kind>(kind);
    event.code = code;
    event.label = static_cast<char32_t>(numbers[0]);
    event.modifiers = numbers[1];
    event.pad = numbers[2];
    event.input = numbers[3];
    event.value = value;
    return true;
}

}  // namespace spaceduel
