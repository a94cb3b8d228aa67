/*
 * Works out, with plain arithmetic, where a picture lands inside a rectangle. Both placement
 * functions use FitScale, the smaller of the two side ratios, and centre the result.
 */
#include "viewer/pictures/PictureFit.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The factor that fits w0 x h0 into w x h with its aspect ratio kept.
double FitScale(int w, int h, int w0, int h0) {
    // Compared in 64 bits: the products of two picture sides do not fit an int.
    if (static_cast<long long>(w0) * h < static_cast<long long>(h0) * w) return static_cast<double>(h) / h0;
    return static_cast<double>(w) / w0;
}

}  // namespace

RECT FitPictureToRect(int x1, int y1, int x2, int y2, int pictureWidth, int pictureHeight, bool scale,
                      bool stretch) {
    const int x = std::min(x1, x2), y = std::min(y1, y2);
    int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    if (scale && stretch && w > 0 && h > 0) return RECT{x, y, x + w, y + h};

    const int w0 = pictureWidth, h0 = pictureHeight;
    // A zero side takes the picture's own side, so that side neither scales nor shifts the
    // picture.
    if (w == 0) w = w0;
    if (h == 0) h = h0;
    if (!scale && w >= w0 && h >= h0) {
        const int left = x + (w - w0) / 2, top = y + (h - h0) / 2;
        return RECT{left, top, left + w0, top + h0};
    }
    if (w0 > 0 && h0 > 0) {
        // Example: a 40 x 40 picture into 100 x 50 compares 40*50 = 2000 with 40*100 = 4000, so s
        // = 50/40 = 1.25. That gives 50 x 50 at x + 25, y.
        const double s = FitScale(w, h, w0, h0);
        const int cx = static_cast<int>(w0 * s), cy = static_cast<int>(h0 * s);
        const int left = x + (w - cx) / 2, top = y + (h - cy) / 2;
        return RECT{left, top, left + cx, top + cy};
    }
    return RECT{x, y, x + w0, y + h0};
}

RECT FitImageAtCentre(const RECT& rect, int imageWidth, int imageHeight) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return RECT{0, 0, imageWidth, imageHeight};
    if (imageWidth <= 0 || imageHeight <= 0) return RECT{rect.left, rect.top, rect.left, rect.top};
    const double s = FitScale(w, h, imageWidth, imageHeight);
    const int cx = static_cast<int>(imageWidth * s), cy = static_cast<int>(imageHeight * s);
    // Centred from the midpoint with halved sizes, so for odd sizes truncation may put the odd
    // pixel on the right or bottom.
    const int midX = rect.left + w / 2, midY = rect.top + h / 2;
    return RECT{midX - cx / 2, midY - cy / 2, midX - cx / 2 + cx, midY - cy / 2 + cy};
}
