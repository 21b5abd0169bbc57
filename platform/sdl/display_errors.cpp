#include "platform/sdl/display_errors.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include <alsa/error.h>  // after <cstdarg>, which it needs

#include "platform/program_end.h"

namespace spaceduel {

namespace {

// The libraries are the ones SDL loads itself; the game only reaches in for
// their error hooks (their headers come with SDL's), so it links neither and
// runs where either is missing.
void* LoadedLibrary(const char* name, bool loadIfMissing) {
    // With RTLD_NOLOAD, dlopen gives a handle only for a library already in the process.
    return dlopen(name, RTLD_LAZY | (loadIfMissing ? 0 : RTLD_NOLOAD));
}

// ---- sound ----------------------------------------------------------------

bool soundComplained = false;

extern "C" void OneAlsaLine(const char*, int, const char*, int, const char* fmt, ...) {
    if (soundComplained) return;
    soundComplained = true;
    char reason[160];
    va_list args;
    va_start(args, fmt);
    // A message longer than 159 characters is cut there and still ends in a zero.
    std::vsnprintf(reason, sizeof reason, fmt, args);
    va_end(args);
    std::fprintf(stderr, "spaceduel: the sound system says: %s; the game may play silently\n", reason);
}

// ---- display ----------------------------------------------------------------

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);

[[noreturn]] void EndForDisplay(const char* line) {
    std::fprintf(stderr, "spaceduel: %s\n", line);
    std::fflush(stderr);
    EndProgram(1);
}

// Xlib ends the process itself if an I/O error handler returns; this one never does, so the hook
// runs and the status is 1.
extern "C" int DisplayWentAway(Display*) { EndForDisplay("the display went away"); }

bool closing = false;  // the window is going: its requests may fail

extern "C" int DisplayError(Display*, XErrorEvent* e) {
    if (closing) return 0;
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        EndForDisplay("the game's window was destroyed from outside");
    std::fprintf(stderr, "spaceduel: the display refused a request (error %d, request %d); the game goes on\n",
                 e->error_code, e->request_code);
    return 0;
}

}  // namespace

void QuietSoundLibrary() {
    void* alsa = LoadedLibrary("libasound.so.2", true);
    if (alsa == nullptr) return;
    using SetHandler = int (*)(snd_lib_error_handler_t);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(OneAlsaLine);
}

void CatchDisplayErrors() {
    void* x11 = LoadedLibrary("libX11.so.6", false);
    if (x11 == nullptr) return;  // not on X: nothing of Xlib's to catch
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set(DisplayError);
    if (auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) set(DisplayWentAway);
}

void CloseWindowQuietly(void* display, const std::function<void()>& closeWindow) {
    closing = true;
    closeWindow();
    void* x11 = LoadedLibrary("libX11.so.6", false);
    if (display == nullptr || x11 == nullptr) return;
    using Sync = int (*)(Display*, Bool);
    if (auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"))) sync(static_cast<Display*>(display), False);
}

}  // namespace spaceduel
