#include "backends/window/window_view.h"

namespace korvela {

namespace {

constexpr int default_scale = 2;
constexpr Uint32 lit = 0xFFFFFFFF;   // colour 1: white
constexpr Uint32 dark = 0xFF000000;  // colour 0: black

std::string one_line(const char* what, const char* sdl_error) {
    std::string line = std::string(what) + ": " + sdl_error;
    for (char& ch : line) {
        if (ch == '\n' || ch == '\r') ch = ' ';
    }
    return line;
}

// 2 unless the display cannot hold a 1280x800 window.
int starting_scale() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return default_scale;
    int scale = default_scale;
    while (scale > 1 && (screen_width * scale > usable.w || 2 * screen_height * scale > usable.h)) --scale;
    return scale;
}

}  // namespace

std::unique_ptr<WindowView> WindowView::open(bool fullscreen, std::string& error) {
    std::unique_ptr<WindowView> view(new WindowView());
    const int scale = starting_scale();
    // SDL's own software renderer: a 640x200 two-colour screen needs no
    // graphics card, and an OpenGL renderer would load a whole graphics
    // driver (about 60 MB where it is done in software).  SDL_RENDER_DRIVER
    // in the environment still picks another one.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Hidden until the renderer is there: a renderer that needs another
    // kind of window makes SDL replace the window, and nobody should see
    // or grab the first one.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const auto create = [&](Uint32 with) {
        return SDL_CreateWindow("KORVELA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                                2 * screen_height * scale, with);
    };
    view->window_ = create(flags);
    if (!view->window_) {
        error = one_line("cannot open a window", SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(view->window_, screen_width, 2 * screen_height);
    if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
    view->renderer_ = SDL_CreateRenderer(view->window_, -1, 0);
    if (!view->renderer_) {
        error = one_line("cannot draw in the window", SDL_GetError());
        return nullptr;
    }
    if (!view->make_texture(error)) return nullptr;
    SDL_ShowWindow(view->window_);
    view->redraw();  // black until the first screen comes
    return view;
}

WindowView::~WindowView() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool WindowView::make_texture(std::string& error) {
    if (texture_) SDL_DestroyTexture(texture_);
    // Read when the texture is made: nearest neighbour, so every screen
    // pixel stays a sharp block.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen_width,
                                 screen_height);
    if (!texture_) {
        error = one_line("cannot make the screen's texture", SDL_GetError());
        return false;
    }
    // Fresh textures hold garbage; the pixels last sent (all dark at first)
    // go in whole.
    upload({0, screen_height}, uploaded_);
    return true;
}

void WindowView::upload(const RowRun& run, const UploadedRows& source) {
    argb_.resize(static_cast<std::size_t>(run.count) * screen_width);
    for (int i = 0; i < run.count; ++i) {
        const std::uint8_t* row = source.row(run.first + i);
        Uint32* out = &argb_[static_cast<std::size_t>(i) * screen_width];
        for (int x = 0; x < screen_width; ++x) out[x] = row[x] ? lit : dark;
    }
    const SDL_Rect rect{0, run.first, screen_width, run.count};
    SDL_UpdateTexture(texture_, &rect, argb_.data(), screen_width * static_cast<int>(sizeof(Uint32)));
}

void WindowView::show(const Screen& screen) {
    for (const RowRun& run : uploaded_.take_changes(screen)) upload(run, uploaded_);
    redraw();
}

void WindowView::redraw() {
    const WindowLayout where = layout();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{where.x, where.y, where.width, where.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void WindowView::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Only the keyboard drives the lesson; a pointer over a full screen is
    // just in the way.
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void WindowView::rebuild_texture() {
    std::string ignored;
    make_texture(ignored);
}

int WindowView::refresh_hz() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

WindowLayout WindowView::layout() const {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) SDL_GetWindowSize(window_, &width, &height);
    return layout_for_window(width, height);
}

}  // namespace korvela
