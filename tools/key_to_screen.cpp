// spaceduel-key-to-screen: how long a window takes to show a key press.
// Presses keys in a window of the X display (through XTest, as a keyboard
// would), one at a time with a pause between, and after each watches a box
// of the window's pixels until enough of them change: the time from the
// press reaching the display to that first change, in ms. For
// tools/bench_window_delay.sh: the box is where the pressed key's ship
// stands, the keys turn it one way and back. The box watched may be in a
// window of another display (the other machine's screen in a network duel).

#include <CLI/CLI.hpp>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A request the display refuses (a window gone, a box outside it) fails
// the call that made it, rather than ending the program.
int Refused(Display*, XErrorEvent*) { return 0; }

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The box's pixels now, as the display holds them; empty when the window
// cannot be read.
std::vector<uint32_t> Grab(Display* display, Window window, const Box& box) {
    XImage* image = XGetImage(display, window, box.x, box.y, static_cast<unsigned>(box.width),
                              static_cast<unsigned>(box.height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(box.width) * static_cast<size_t>(box.height));
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)));
    XDestroyImage(image);
    return pixels;
}

size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

// A window id as xdotool gives it; 0 where the text is none.
unsigned long WindowId(const std::string& text) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(text.c_str(), &end, 0);
    return end == text.c_str() || *end != '\0' ? 0 : id;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A box that stays the same for a while: nothing is moving in it.
std::vector<uint32_t> StillBox(Display* display, Window window, const Box& box) {
    std::vector<uint32_t> before = Grab(display, window, box);
    for (int i = 0; i < 50 && !before.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        std::vector<uint32_t> now = Grab(display, window, box);
        if (now == before) return now;
        before = std::move(now);
    }
    return before;
}

void Tap(Display* display, KeyCode key) {
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XSync(display, False);
}

void LetGo(Display* display, KeyCode key) {
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"spaceduel-key-to-screen: from a key press to the window's first change, in ms."};
    std::string windowText;
    std::vector<std::string> keyNames;
    std::vector<int> boxValues;
    int presses = 20;
    int pauseMs = 400;
    int timeoutMs = 3000;
    size_t leastPixels = 8;
    std::string watchDisplay, watchWindowText;
    app.add_option("--window", windowText, "The window's id, as xdotool gives it")->required();
    app.add_option("--keys", keyNames, "Key names (X keysyms) pressed in turn, such as Left Right")->required();
    app.add_option("--box", boxValues, "The box watched: X Y WIDTH HEIGHT in the window's pixels")
        ->expected(4)
        ->required();
    app.add_option("--presses", presses, "How many presses")->check(CLI::Range(1, 10000));
    app.add_option("--pause", pauseMs, "MS between presses, and up to a tenth more")->check(CLI::Range(10, 60000));
    app.add_option("--timeout", timeoutMs, "A press whose change is not seen within MS counts as missed")
        ->check(CLI::Range(10, 60000));
    app.add_option("--least-pixels", leastPixels, "A change is this many pixels of the box or more");
    app.add_option("--watch-display", watchDisplay, "Watch the box on this X display instead")->type_name("DISPLAY");
    app.add_option("--watch-window", watchWindowText, "Watch the box in this window instead (its id)")
        ->type_name("ID");
    CLI11_PARSE(app, argc, argv);

    const Box box{boxValues[0], boxValues[1], boxValues[2], boxValues[3]};
    if (box.width <= 0 || box.height <= 0) {
        std::fprintf(stderr, "spaceduel-key-to-screen: --box wants a width and a height above 0\n");
        return 2;
    }
    const unsigned long id = WindowId(windowText);
    const unsigned long watchId = watchWindowText.empty() ? id : WindowId(watchWindowText);
    if (id == 0 || watchId == 0) {
        std::fprintf(stderr, "spaceduel-key-to-screen: --window and --watch-window want a window id\n");
        return 2;
    }
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    const std::unique_ptr<Display, int (*)(Display*)> other(
        watchDisplay.empty() ? nullptr : XOpenDisplay(watchDisplay.c_str()), XCloseDisplay);
    if (!display || (!watchDisplay.empty() && !other)) {
        std::fprintf(stderr, "spaceduel-key-to-screen: cannot open the display\n");
        return 1;
    }
    Display* watched = other ? other.get() : display.get();
    XSetErrorHandler(Refused);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        std::fprintf(stderr, "spaceduel-key-to-screen: the display has no XTest\n");
        return 1;
    }
    std::vector<KeyCode> keys;
    for (const std::string& name : keyNames) {
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), sym);
        if (code == 0) {
            std::fprintf(stderr, "spaceduel-key-to-screen: no key %s on this keyboard\n", name.c_str());
            return 2;
        }
        keys.push_back(code);
    }
    const auto window = static_cast<Window>(watchId);
    if (Grab(watched, window, box).empty()) {
        std::fprintf(stderr, "spaceduel-key-to-screen: cannot read the box of the window watched\n");
        return 1;
    }

    // The pauses vary a little, so that the presses fall at every point of
    // the window's frame.
    std::mt19937 spread(1);
    std::uniform_int_distribution<int> extra(0, pauseMs / 10);
    std::vector<double> delays;
    int missed = 0;
    for (int i = 0; i < presses; ++i) {
        const KeyCode key = keys[static_cast<size_t>(i) % keys.size()];
        const std::vector<uint32_t> before = StillBox(watched, window, box);
        Tap(display.get(), key);
        const Clock::time_point pressed = Clock::now();
        LetGo(display.get(), key);
        bool seen = false;
        while (Clock::now() - pressed < std::chrono::milliseconds(timeoutMs)) {
            if (Differing(before, Grab(watched, window, box)) >= leastPixels) {
                seen = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double ms = Ms(Clock::now() - pressed);
        if (seen) {
            delays.push_back(ms);
            std::printf("press %d: %.1f ms\n", i + 1, ms);
        } else {
            ++missed;
            std::printf("press %d: no change within %d ms\n", i + 1, timeoutMs);
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs + extra(spread)));
    }
    if (delays.empty()) {
        std::printf("median - ms of 0 presses seen, %d missed\n", missed);
        return 1;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("median %.1f ms of %zu presses seen, %d missed; least %.1f, most %.1f\n", delays[delays.size() / 2],
                delays.size(), missed, delays.front(), delays.back());
    return 0;
}
