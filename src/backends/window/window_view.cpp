#include "backends/window/window_view.h"

#include "backends/window/display_wait.h"

#include <algorithm>
#include <string_view>

namespace korvela {

namespace {

std::string one_line(const char* what, const char* sdl_error) {
    std::string line = std::string(what) + ": " + sdl_error;
    for (char& ch : line) {
        if (ch == '\n' || ch == '\r') ch = ' ';
    }
    return line;
}

// The window manager frames a window once it is shown; without one, the
// window's first expose says it is up and has no borders.  Where SDL
// cannot tell the borders at all there is nothing to wait for.
bool borders_known(SDL_Window* window, int& top, int& left, int& bottom, int& right) {
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return true;
    if ((top | left | bottom | right) != 0) return true;
    SDL_Event events[16];
    const int count = SDL_PeepEvents(events, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_EXPOSED) return true;
    }
    return false;
}

// The longest wait for the window manager to frame the window.
constexpr Uint32 framing_wait_ms = 500;

}  // namespace

std::unique_ptr<WindowView> WindowView::open(bool fullscreen, bool whole_only, std::string& error) {
    std::unique_ptr<WindowView> view(new WindowView());
    view->whole_only_ = whole_only;
    // As large as the display's work area, for a start: the borders are
    // taken off once the window manager has put them on.
    SDL_Rect usable{0, 0, screen_width, 2 * screen_height};
    SDL_GetDisplayUsableBounds(0, &usable);
    const WindowSize size = opening_size(usable.w, usable.h, whole_only);
    // SDL's own software renderer: a 640x200 two-colour screen needs no
    // graphics card, and an OpenGL renderer would load a whole graphics
    // driver (about 60 MB where it is done in software).  SDL_RENDER_DRIVER
    // in the environment still picks another one.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Hidden until the renderer is there: a renderer that needs another
    // kind of window makes SDL replace the window, and nobody should see
    // or grab the first one.
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    const auto create = [&](Uint32 with) {
        return SDL_CreateWindow("KORVELA", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                                with);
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
    SDL_RendererInfo info{};
    view->keeps_picture_ =
        SDL_GetRendererInfo(view->renderer_, &info) == 0 && std::string_view(info.name) == "software";
    // Left unpainted: the first screen paints every row of it.
    if (!view->make_texture(error, false)) return nullptr;
    SDL_ShowWindow(view->window_);
    // Full screen only once the window has its own size: the window
    // manager gives that back when full screen ends.
    view->fit_work_area();
    if (fullscreen) SDL_SetWindowFullscreen(view->window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Nothing is presented before the first screen: it comes at once, and
    // a black frame first would only delay it.
    return view;
}

WindowView::~WindowView() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

bool WindowView::make_texture(std::string& error, bool fill) {
    if (texture_) SDL_DestroyTexture(texture_);
    const WindowLayout where = layout();
    picture_.resize(where.width, where.height);
    // Drawn one to one: the picture is made at the window's own size.
    // Where the renderer keeps its picture, a strip of rows is enough: each
    // run of rows goes through it into the window, and a texture the size
    // of the window would cost the first frame the clearing of all its
    // memory.  Without alpha, in the format windows mostly have: the copy
    // to the window is then a plain copy, with no blending or conversion.
    const int rows = keeps_picture_ ? std::min(rows_at_once, where.height) : where.height;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, where.width, rows);
    if (!texture_) {
        error = one_line("cannot make the screen's texture", SDL_GetError());
        return false;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    drawn_at_.reset();
    // Fresh textures hold garbage; the pixels last sent go in whole.
    filled_ = fill;
    if (fill) take({0, screen_height});
    return true;
}

RowRun WindowView::take(const RowRun& screen_rows) {
    const RowRun rows = picture_.take_rows(uploaded_, screen_rows);
    if (!keeps_picture_) {
        for_each_block(rows, [&](const RowRun& block) { upload(block, block.first); });
    }
    return rows;
}

template <typename Each>
void WindowView::for_each_block(const RowRun& rows, Each each) {
    // A few rows at a time, so that a whole new picture needs no buffer
    // of its size.
    for (int first = rows.first; first < rows.first + rows.count; first += rows_at_once) {
        each(RowRun{first, std::min(rows_at_once, rows.first + rows.count - first)});
    }
}

void WindowView::upload(const RowRun& rows, int texture_row) {
    const int width = picture_.width();
    argb_.resize(static_cast<std::size_t>(rows.count) * width);
    picture_.paint(rows, argb_.data());
    const SDL_Rect rect{0, texture_row, width, rows.count};
    SDL_UpdateTexture(texture_, &rect, argb_.data(), width * static_cast<int>(sizeof(Uint32)));
}

void WindowView::draw_rows(const RowRun& rows) {
    const WindowLayout where = layout();
    for_each_block(rows, [&](const RowRun& block) {
        // The strip is filled again only once the renderer has copied it
        // (SDL sends its queued drawing before a texture changes).
        if (keeps_picture_) upload(block, 0);
        const SDL_Rect from{0, keeps_picture_ ? 0 : block.first, where.width, block.count};
        const SDL_Rect to{where.x, where.y + block.first, where.width, block.count};
        SDL_RenderCopy(renderer_, texture_, &from, &to);
    });
}

void WindowView::show(const Screen& screen) {
    const std::vector<RowRun> changed = uploaded_.take_changes(screen);
    if (!texture_ || !fits_window()) {
        std::string ignored;
        make_texture(ignored);
        redraw();
        return;
    }
    std::vector<RowRun> painted;
    for (const RowRun& run : changed) painted.push_back(take(run));
    filled_ = true;  // the first screen's changes are all its rows
    // SDL's software renderer draws into the window's own picture, which
    // stays from frame to frame while the window keeps its size: only the
    // changed rows need drawing again.  The whole picture is presented.
    const WindowLayout where = layout();
    if (!keeps_picture_ || drawn_at_ != std::pair{where, output_size()}) {
        redraw();
        return;
    }
    for (const RowRun& rows : painted) draw_rows(rows);
    SDL_RenderPresent(renderer_);
}

bool WindowView::fits_window() const {
    const WindowLayout where = layout();
    return where.width == picture_.width() && where.height == picture_.height();
}

void WindowView::redraw() {
    if (!texture_ || !fits_window()) {
        std::string ignored;
        make_texture(ignored);
    }
    const WindowLayout where = layout();
    const auto [output_width, output_height] = output_size();
    const bool covered = where.x <= 0 && where.y <= 0 && where.width >= output_width && where.height >= output_height;
    if (!(covered && texture_ && filled_)) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    if (texture_ && filled_) draw_rows({0, where.height});
    SDL_RenderPresent(renderer_);
    if (texture_ && filled_) drawn_at_ = std::pair{where, output_size()};
}

void WindowView::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    drawn_at_.reset();
    // Only the keyboard drives the lesson; a pointer over a full screen is
    // just in the way.
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

void WindowView::fit_work_area() {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    const Uint32 give_up = SDL_GetTicks() + framing_wait_ms;
    for (;;) {
        SDL_PumpEvents();  // events stay queued for the back-end
        if (borders_known(window_, top, left, bottom, right) || SDL_TICKS_PASSED(SDL_GetTicks(), give_up)) break;
        wait_for_news(window_, {}, 1);  // before the first frame: every millisecond shows
    }
    SDL_Rect usable{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
    const int room_width = usable.w - left - right;
    const int room_height = usable.h - top - bottom;
    const WindowSize size = opening_size(room_width, room_height, whole_only_);
    // SDL takes even the same size as a resize and makes the window's
    // picture again, which costs the first frame several milliseconds.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != size.width || height != size.height) SDL_SetWindowSize(window_, size.width, size.height);
    const int x = usable.x + left + std::max(0, room_width - size.width) / 2;
    const int y = usable.y + top + std::max(0, room_height - size.height) / 2;
    int at_x = 0;
    int at_y = 0;
    SDL_GetWindowPosition(window_, &at_x, &at_y);
    if (at_x != x || at_y != y) SDL_SetWindowPosition(window_, x, y);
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

std::pair<int, int> WindowView::output_size() const {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    return {width, height};
}

WindowLayout WindowView::layout() const {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) SDL_GetWindowSize(window_, &width, &height);
    return layout_for_window(width, height, whole_only_);
}

}  // namespace korvela
