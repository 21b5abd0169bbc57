#include "platform/sdl/sdl_window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/changed_boxes.h"
#include "platform/palette.h"

namespace spaceduel {

namespace {

// Boxes sent in one present at most; the window system takes each on its own.
constexpr size_t kMostBoxes = 16;

SDL_Color PaletteColour(int index) {
    const uint32_t v = kPalette[static_cast<size_t>(index & 15)];
    return {static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v), 255};
}

// The largest whole scale at which the picture fits the desktop; 0 where
// the desktop's size is not known.
int FittingScale() {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 0;
    return std::max(1, std::min(desktop.w / kScreenWidth, desktop.h / kScreenHeight));
}

// A window without its icon still plays: the desktop shows its own.
void SetIcon(SDL_Window* window, const WindowIcon& icon) {
    if (icon.side <= 0 || icon.rgba.size() != static_cast<size_t>(icon.side) * icon.side * 4) return;
    // SDL only reads the pixels, and copies them into the window's icon.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.rgba.data()), icon.side,
                                                              icon.side, 32, icon.side * 4, SDL_PIXELFORMAT_RGBA32);
    if (picture == nullptr) return;
    SDL_SetWindowIcon(window, picture);
    SDL_FreeSurface(picture);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(int scale, bool fullscreen, const WindowIcon& icon, std::string& error) {
    std::unique_ptr<SdlWindow> w(new SdlWindow);
    // The window's own pixels, not a GL texture standing in for them: a
    // 16-colour frame needs no GPU, and a software GL would cost far more.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const int fits = FittingScale();
    if (scale <= 0) scale = std::max(fits, 1);
    if (fits > 0 && scale > fits) {
        // A window larger than the screen would hide its own edges.
        std::fprintf(stderr,
                     "spaceduel: the screen holds the window at %d times 640 x 480 at most, not %d: it opens at %d\n",
                     fits, scale, fits);
        std::fflush(stderr);
        scale = fits;
    }
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    w->window_ = SDL_CreateWindow("spaceduel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                                  kScreenHeight * scale, flags);
    if (w->window_ == nullptr) {
        error = std::string("cannot open the game window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, kScreenWidth, kScreenHeight);
    SetIcon(w->window_, icon);
    w->indexed_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 8, SDL_PIXELFORMAT_INDEX8);
    w->overlay_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* surface = SDL_GetWindowSurface(w->window_);
    if (w->indexed_ == nullptr || w->overlay_ == nullptr || surface == nullptr) {
        error = std::string("cannot draw in the game window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Color colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = PaletteColour(i);
    SDL_SetPaletteColors(w->indexed_->format->palette, colours, 0, 16);
    std::memset(w->indexed_->pixels, 0, static_cast<size_t>(w->indexed_->pitch) * kScreenHeight);
    SDL_SetSurfaceBlendMode(w->overlay_, SDL_BLENDMODE_BLEND);
    // The pointer would sit over the arena; nothing in the game points.
    SDL_ShowCursor(SDL_DISABLE);
    w->ReadFramePeriod();
    w->Repaint();
    return w;
}

SdlWindow::~SdlWindow() {
    if (indexed_ != nullptr) SDL_FreeSurface(indexed_);
    if (overlay_ != nullptr) SDL_FreeSurface(overlay_);
    if (rgb_ != nullptr) SDL_FreeSurface(rgb_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlWindow::ReadFramePeriod() {
    SDL_DisplayMode mode;
    int hz = 60;  // where the display does not say
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    framePeriod_ = kNanosPerSecond / hz;
}

void SdlWindow::Show(const uint8_t* pixels, const RowVersions& versions, int backdrop) {
    // Only what differs from the picture on screen is sent to the window: a
    // star or an energy line costs a tile, two ships far apart two boxes,
    // not the screen between them. A new backdrop recolours every colour-0
    // pixel, so it sends the whole frame.
    auto* shown = static_cast<uint8_t*>(indexed_->pixels);
    const std::vector<ChangedBox> boxes =
        TakeChangedBoxes(pixels, versions, shown, static_cast<size_t>(indexed_->pitch), shownVersions_, kMostBoxes);
    if (backdrop != backdrop_) {
        // The backdrop is palette entry 0: one entry changes, whatever the picture.
        const SDL_Color back = PaletteColour(backdrop);
        SDL_SetPaletteColors(indexed_->format->palette, &back, 0, 1);
        backdrop_ = backdrop;
        Repaint();
        return;
    }
    if (boxes.empty()) return;
    std::vector<SDL_Rect> areas;
    areas.reserve(boxes.size());
    for (const ChangedBox& b : boxes) areas.push_back(SDL_Rect{b.x, b.y, b.w, b.h});
    Send(std::move(areas));
}

void SdlWindow::Repaint() { Send({SDL_Rect{0, 0, kScreenWidth, kScreenHeight}}); }

void SdlWindow::SetOverlay(const OverlayState& state) {
    if (state == overlayState_) return;
    overlayState_ = state;
    overlayArea_ = DrawOverlay(overlay_, state);
    Repaint();  // what the old overlay covered comes back too
}

void SdlWindow::Send(std::vector<SDL_Rect> areas) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // renewed after a resize
    if (surface == nullptr || areas.empty()) return;
    // What changes under the overlay is sent with the overlay over it again,
    // in one box round both.
    if (!overlayState_.Empty()) {
        SDL_Rect all = overlayArea_;
        for (const SDL_Rect& area : areas) SDL_UnionRect(&all, &area, &all);
        areas.assign(1, all);
    }
    const bool whole = areas.size() == 1 && areas[0].w == kScreenWidth && areas[0].h == kScreenHeight;
    const int scale = std::max(1, std::min(surface->w / kScreenWidth, surface->h / kScreenHeight));
    const int offsetX = (surface->w - kScreenWidth * scale) / 2;
    const int offsetY = (surface->h - kScreenHeight * scale) / 2;
    if (whole && (offsetX > 0 || offsetY > 0)) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    std::vector<SDL_Rect> targets;
    targets.reserve(areas.size());
    for (const SDL_Rect& area : areas)
        targets.push_back(SDL_Rect{offsetX + area.x * scale, offsetY + area.y * scale, area.w * scale, area.h * scale});
    if (!overlayState_.Empty() || !SendDirect(surface, areas, scale, offsetX, offsetY)) {
        // The general way, through a picture in the window's format and a
        // scaled blit; also the one that lays the overlay on.
        if (rgb_ == nullptr || rgb_->format->format != surface->format->format) {
            if (rgb_ != nullptr) SDL_FreeSurface(rgb_);
            rgb_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, surface->format->format);
            if (rgb_ == nullptr) return;
        }
        for (size_t i = 0; i < areas.size(); ++i) {
            SDL_Rect source = areas[i];
            SDL_BlitSurface(indexed_, &source, rgb_, &source);
            if (!overlayState_.Empty()) {
                source = areas[i];
                SDL_Rect under = areas[i];
                SDL_BlitSurface(overlay_, &source, rgb_, &under);
            }
            source = areas[i];
            SDL_Rect scaled = targets[i];
            SDL_BlitScaled(rgb_, &source, surface, &scaled);
        }
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, targets.data(), static_cast<int>(targets.size()));
    }
}

bool SdlWindow::SendDirect(SDL_Surface* surface, const std::vector<SDL_Rect>& areas, int scale, int offsetX,
                           int offsetY) {
    if (surface->format->BytesPerPixel != 4 || SDL_MUSTLOCK(surface)) return false;
    if (offsetX < 0 || offsetY < 0 || offsetX + kScreenWidth * scale > surface->w ||
        offsetY + kScreenHeight * scale > surface->h)
        return false;  // a window smaller than the picture: the blit clips it
    Uint32 colours[16];
    for (int i = 0; i < 16; ++i) {
        const SDL_Color c = indexed_->format->palette->colors[i];  // entry 0 is the backdrop
        colours[i] = SDL_MapRGB(surface->format, c.r, c.g, c.b);
    }
    const auto* indices = static_cast<const uint8_t*>(indexed_->pixels);
    const auto indexPitch = static_cast<size_t>(indexed_->pitch);
    auto* out = static_cast<uint8_t*>(surface->pixels);
    const auto pitch = static_cast<size_t>(surface->pitch);
    for (const SDL_Rect& area : areas) {
        const size_t rowBytes = static_cast<size_t>(area.w) * static_cast<size_t>(scale) * 4;
        for (int y = area.y; y < area.y + area.h; ++y) {
            const uint8_t* from = indices + static_cast<size_t>(y) * indexPitch + static_cast<size_t>(area.x);
            uint8_t* first = out + static_cast<size_t>(offsetY + y * scale) * pitch +
                             static_cast<size_t>(offsetX + area.x * scale) * 4;
            auto* px = reinterpret_cast<Uint32*>(first);
            for (int x = 0; x < area.w; ++x)
                for (int k = 0; k < scale; ++k) *px++ = colours[from[x]];
            for (int k = 1; k < scale; ++k) std::memcpy(first + static_cast<size_t>(k) * pitch, first, rowBytes);
        }
    }
    return true;
}

bool SdlWindow::Fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void SdlWindow::ToggleFullscreen() {
    SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    ReadFramePeriod();
    Repaint();
}

void* SdlWindow::X11Display() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

}  // namespace spaceduel
