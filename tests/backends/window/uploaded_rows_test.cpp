// Only the pixel rows that changed since the last upload go to the texture.

#include "backends/window/uploaded_rows.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace korvela {

void PrintTo(const RowRun& run, std::ostream* out) { *out << "rows " << run.first << "+" << run.count; }

namespace {

using Runs = std::vector<RowRun>;

TEST(UploadedRows, TheFirstUploadSendsEveryRow) {
    UploadedRows uploaded;
    Screen screen;  // all dark: matches nothing yet all the same
    EXPECT_EQ(uploaded.take_changes(screen), (Runs{{0, screen_height}}));
    EXPECT_EQ(uploaded.take_changes(screen), Runs{});
}

TEST(UploadedRows, ChangedRowsComeAsRunsOfNeighbours) {
    UploadedRows uploaded;
    Screen screen;
    uploaded.take_changes(screen);

    screen.set_pixel(0, 3, 1);
    screen.set_pixel(639, 4, 1);  // the last column counts too
    screen.set_pixel(5, 10, 1);
    screen.set_pixel(7, 199, 1);
    EXPECT_EQ(uploaded.take_changes(screen), (Runs{{3, 2}, {10, 1}, {199, 1}}));

    screen.set_mark(Cell{2, 1});  // one text cell inverted: pixel rows 8..15
    EXPECT_EQ(uploaded.take_changes(screen), (Runs{{8, 8}}));
}

TEST(UploadedRows, ARowChangedAndChangedBackIsNotSent) {
    UploadedRows uploaded;
    Screen screen;
    uploaded.take_changes(screen);
    screen.set_pixel(100, 50, 1);
    screen.set_pixel(100, 50, 0);
    EXPECT_EQ(uploaded.take_changes(screen), Runs{});
}

TEST(UploadedRows, KeepsACopyOfWhatWasSentAndForgetsItOnRequest) {
    UploadedRows uploaded;
    Screen screen;
    screen.set_pixel(12, 7, 1);
    uploaded.take_changes(screen);
    EXPECT_EQ(uploaded.row(7)[12], 1);
    EXPECT_EQ(uploaded.row(7)[13], 0);

    uploaded.forget();
    EXPECT_EQ(uploaded.take_changes(screen), (Runs{{0, screen_height}}));
}

}  // namespace
}  // namespace korvela
