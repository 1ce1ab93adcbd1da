#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/window/sharp_picture.h"
#include "backends/window/uploaded_rows.h"
#include "backends/window/window_layout.h"
#include "console/screen.h"

// The window, its renderer and the screen's texture.  SDL's video must be
// initialised before open() and stay so while the view lives.

namespace korvela {

class WindowView {
public:
    // Null, with a one-line reason, when no window can be opened.  With
    // whole_only the screen is scaled by whole numbers only.
    static std::unique_ptr<WindowView> open(bool fullscreen, bool whole_only, std::string& error);

    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;
    ~WindowView();

    // Sends the rows of screen that changed, then draws and presents.
    void show(const Screen& screen);
    // Draws and presents what was last sent (after an expose or a resize).
    void redraw();

    void toggle_fullscreen();

    // Makes the window the largest that fits the display's work area with
    // its borders, centred in it (once the window manager has framed it).
    void fit_work_area();

    // The renderer dropped its textures: build the texture again from the
    // pixels last sent.
    void rebuild_texture();

    int refresh_hz() const;
    WindowLayout layout() const;
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }

private:
    WindowView() = default;
    bool make_texture(std::string& error, bool fill = true);  // fill: with the pixels last sent
    RowRun take(const RowRun& screen_rows);                   // gives the picture's rows that changed
    void upload(const RowRun& rows, int texture_row);         // the picture's rows into the texture
    void draw_rows(const RowRun& rows);                       // the picture's rows into the window
    template <typename Each>
    static void for_each_block(const RowRun& rows, Each each);
    static constexpr int rows_at_once = 64;
    bool fits_window() const;                 // the picture is the size the window wants
    std::pair<int, int> output_size() const;  // the renderer's, in device pixels

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // the picture, or a strip of it where the renderer keeps its own
    bool whole_only_ = false;
    UploadedRows uploaded_;
    SharpPicture picture_;
    std::vector<Uint32> argb_;    // a run of the picture's rows for the texture
    bool filled_ = false;         // the picture holds the screen, not garbage
    bool keeps_picture_ = false;  // the renderer draws into a picture that stays between frames
    // Where the whole screen was last drawn, and the output's size then.
    std::optional<std::pair<WindowLayout, std::pair<int, int>>> drawn_at_;
};

}  // namespace korvela
