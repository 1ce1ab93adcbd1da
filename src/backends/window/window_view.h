#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/window/uploaded_rows.h"
#include "backends/window/window_layout.h"
#include "console/screen.h"

// The window, its renderer and the screen's texture.  SDL's video must be
// initialised before open() and stay so while the view lives.

namespace korvela {

class WindowView {
public:
    // Null, with a one-line reason, when no window can be opened.
    static std::unique_ptr<WindowView> open(bool fullscreen, std::string& error);

    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;
    ~WindowView();

    // Sends the rows of screen that changed, then draws and presents.
    void show(const Screen& screen);
    // Draws and presents what was last sent (after an expose or a resize).
    void redraw();

    void toggle_fullscreen();

    // The renderer dropped its textures: build the texture again from the
    // pixels last sent.
    void rebuild_texture();

    int refresh_hz() const;
    WindowLayout layout() const;
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

private:
    WindowView() = default;
    bool make_texture(std::string& error);
    void upload(const RowRun& run, const UploadedRows& source);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    UploadedRows uploaded_;
    std::vector<Uint32> argb_;  // a run of rows converted for the texture
};

}  // namespace korvela
