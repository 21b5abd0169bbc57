#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstring>

#include "platform/palette.h"

namespace spaceduel {

namespace {

SDL_Color PaletteColour(int index) {
    const uint32_t v = kPalette[static_cast<size_t>(index & 15)];
    return {static_cast<Uint8>(v >> 16), static_cast<Uint8>(v >> 8), static_cast<Uint8>(v), 255};
}

// The largest whole scale at which the picture fits the desktop.
int WindowScale() {
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 1;
    return std::max(1, std::min(desktop.w / kScreenWidth, desktop.h / kScreenHeight));
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(std::string& error) {
    std::unique_ptr<SdlWindow> w(new SdlWindow);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    const int scale = WindowScale();
    w->window_ = SDL_CreateWindow("spaceduel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
                                  kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (w->window_ == nullptr) {
        error = std::string("cannot open the game window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(w->window_, kScreenWidth, kScreenHeight);
    // No vsync: the platform times its own frames, and a present must never
    // hold the game up.
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, 0);
    if (w->renderer_ == nullptr) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (w->renderer_ != nullptr) {
        SDL_RenderSetLogicalSize(w->renderer_, kScreenWidth, kScreenHeight);
        SDL_RenderSetIntegerScale(w->renderer_, SDL_TRUE);
        w->texture_ = SDL_CreateTexture(w->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        kScreenWidth, kScreenHeight);
    }
    w->indexed_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 8, SDL_PIXELFORMAT_INDEX8);
    if (w->renderer_ == nullptr || w->texture_ == nullptr || w->indexed_ == nullptr) {
        error = std::string("cannot draw in the game window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Color colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = PaletteColour(i);
    SDL_SetPaletteColors(w->indexed_->format->palette, colours, 0, 16);
    std::memset(w->indexed_->pixels, 0, static_cast<size_t>(w->indexed_->pitch) * kScreenHeight);
    w->ReadFramePeriod();
    w->Show(static_cast<const uint8_t*>(w->indexed_->pixels), 0);
    return w;
}

SdlWindow::~SdlWindow() {
    if (indexed_ != nullptr) SDL_FreeSurface(indexed_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlWindow::ReadFramePeriod() {
    SDL_DisplayMode mode;
    int hz = 60;  // where the display does not say
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    framePeriod_ = kNanosPerSecond / hz;
}

void SdlWindow::Show(const uint8_t* pixels, int backdrop) {
    auto* dst = static_cast<uint8_t*>(indexed_->pixels);
    if (pixels != dst)
        for (int y = 0; y < kScreenHeight; ++y)
            std::memcpy(dst + static_cast<size_t>(y) * static_cast<size_t>(indexed_->pitch),
                        pixels + static_cast<size_t>(y) * kScreenWidth, kScreenWidth);
    // The backdrop is palette entry 0: one entry changes, whatever the picture.
    const SDL_Color back = PaletteColour(backdrop);
    SDL_SetPaletteColors(indexed_->format->palette, &back, 0, 1);

    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) == 0) {
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(texels, kScreenWidth, kScreenHeight, 32, pitch,
                                                                 SDL_PIXELFORMAT_ARGB8888);
        if (target != nullptr) {
            SDL_BlitSurface(indexed_, nullptr, target, nullptr);
            SDL_FreeSurface(target);
        }
        SDL_UnlockTexture(texture_);
    }
    Repaint();
}

void SdlWindow::Repaint() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlWindow::ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    ReadFramePeriod();
    Repaint();
}

}  // namespace spaceduel
