#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PNG file of 8-bit grey pixels, rows top first.  Stored (uncompressed)
// deflate blocks keep it free of any library; icons are small.
std::string png_file(int width, int height, const std::vector<std::uint8_t>& grey);
