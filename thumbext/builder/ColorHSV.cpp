/*
 * Splits a COLORREF into hue, saturation and value with truncating integer results and builds a
 * COLORREF back from them, carrying the high byte along. The hue and value changes edit these
 * stored fields in place, and ToColorRef reads whatever they left.
 */
#include "thumbext/builder/ColorHSV.h"

#include <algorithm>

BOOL ColorHSV::SetColorRef(COLORREF color) {
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    // The channel macros read only the low three bytes, so the high byte is kept apart here and
    // put back by ToColorRef.
    m_alpha = static_cast<uint8_t>((color >> 24) & 0xFF);
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    if (mx == 0) {
        m_hue = m_saturation = m_value = 0;
        return TRUE;
    }
    m_value = static_cast<uint16_t>(mx);
    // For r=200, g=100, b=50: mx=200, mn=50, and 150/200*255 = 191.25 truncates to 191.
    m_saturation = static_cast<uint16_t>(static_cast<double>(mx - mn) / mx * 255.0);
    if (mx == mn) {
        m_hue = 0;
        return TRUE;
    }
    const double d = mx - mn;
    // Same colour: d=150, so rr=0, gg=0.667 and bb=1. Red is largest, so h = 1-0.667 = 0.333,
    // which becomes hue 20.
    const double rr = (mx - r) / d, gg = (mx - g) / d, bb = (mx - b) / d;
    double h;
    if (r == mx) {
        h = bb - gg;
    } else if (g == mx) {
        h = 2.0 + rr - bb;
    } else {
        h = 4.0 + gg - rr;
    }
    h *= 60.0;
    if (h < 0) h += 360.0;
    // Adding 360 to a tiny negative value can round to exactly 360; the reset keeps the hue within
    // 0-359.
    if (h >= 360.0) h = 0;
    m_hue = static_cast<uint16_t>(h);
    return TRUE;
}

COLORREF ColorHSV::ToColorRef() const {
    const double s = std::min(1.0, m_saturation / 255.0);
    const double v = std::min(1.0, m_value / 255.0);
    int r, g, b;
    if (s == 0) {
        // Greys keep their value exactly, whatever the floating-point path would give.
        r = g = b = std::min<int>(m_value, 255);
    } else {
        // i is the sextant. With hue 20, saturation 191 and value 200 it is 0 with f=0.333, giving
        // w=200, t=100 and p=50, the colour above again.
        const int i = m_hue / 60;
        const double f = m_hue / 60.0 - i;
        auto channel = [](double x) { return std::min(255, static_cast<int>(x)); };
        const int p = channel((1.0 - s) * v * 255.0);
        const int q = channel((1.0 - f * s) * v * 255.0);
        const int t = channel((1.0 - (1.0 - f) * s) * v * 255.0);
        const int w = channel(v * 255.0);
        switch (i) {
            case 0:
                r = w;
                g = t;
                b = p;
                break;
            case 1:
                r = q;
                g = w;
                b = p;
                break;
            case 2:
                r = p;
                g = w;
                b = t;
                break;
            case 3:
                r = p;
                g = q;
                b = w;
                break;
            case 4:
                r = t;
                g = p;
                b = w;
                break;
            default:
                r = w;
                g = p;
                b = q;
                break;
        }
    }
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16 |
           static_cast<COLORREF>(m_alpha) << 24;
}

ColorHSV ColorHSV::SetHue(int hue) {
    if (m_saturation < 20) m_saturation = 20;
    if (m_value < 20) {
        m_saturation = 255;
        m_value = 20;
    }
    m_hue = static_cast<uint16_t>(static_cast<uint16_t>(hue) % 360);
    return *this;
}

// The added 360 keeps a backward turn of up to 360 degrees positive before the modulo: hue 350
// turned by 180 gives 890, then 170.
ColorHSV ColorHSV::TurnHue(int degrees) { return SetHue(static_cast<uint16_t>(m_hue + degrees + 360)); }

ColorHSV ColorHSV::ShiftValue(int amount) {
    // The amount is cut to 16 bits and the step to 255. Value 240 raised by 30 would pass 255, so
    // saturation drops by 60 instead and value stops at 255.
    const int n = static_cast<int16_t>(amount);
    const int k = std::min(255, n < 0 ? -n : n);
    const int sat = m_saturation, val = m_value;
    if (n > 0) {
        if (val + k <= 255) {
            m_value = static_cast<uint16_t>(val + k);
        } else {
            m_saturation = static_cast<uint16_t>(sat - 2 * k > 0 ? sat - 2 * k : 0);
            m_value = 255;
        }
    } else {
        if (val >= k) {
            m_value = static_cast<uint16_t>(val - k);
        } else {
            m_saturation = static_cast<uint16_t>(sat + 2 * k < 255 ? sat + 2 * k : 255);
            m_value = 0;
        }
    }
    return *this;
}
