// The most bytes that the thumbnail road reads of one document. Explorer asks for pictures and
// info tips of every file it lists, video and disk images included, so no reader on that road
// may take time or memory in proportion to a file's size.
#pragma once

#include <cstddef>

inline constexpr std::size_t kThumbReadLimit = std::size_t{16} * 1024 * 1024;
