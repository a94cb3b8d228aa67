// What a picture check says of a picture: good or not, and for a bad one what failed.
#pragma once

#include <cstddef>

struct PictureVerdict {
    bool ok = false;
    const char* why = "";  // what failed, for logs and tests; empty when ok
    size_t records = 0;    // records of a good picture
    size_t bytes = 0;      // bytes the picture takes (EMF: the header's byte count)
    unsigned type = 0;     // the type (EMF) or function (WMF) of the record that failed
};
