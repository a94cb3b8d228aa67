// ColorHSV: a colour as hue (degrees 0-359), saturation and value (0-255), converted to and from a
// COLORREF whose high byte is carried through untouched. The thumbnail background is tinted with
// it by turning the window colour's hue; the arithmetic truncates exactly as the tints were chosen.
#pragma once

#include <windows.h>

#include <cstdint>

class ColorHSV final {
public:
    ColorHSV() = default;
    explicit ColorHSV(COLORREF color) { SetColorRef(color); }

    virtual BYTE GetAlpha() const { return m_alpha; }
    virtual WORD GetHue() const { return m_hue; }
    virtual WORD GetSaturation() const { return m_saturation; }
    virtual WORD GetValue() const { return m_value; }
    virtual COLORREF ToColorRef() const;
    virtual BOOL SetColorRef(COLORREF color);
    // The three changes below alter this colour and answer a copy of the result. A hue set or
    // turned lifts a washed-out colour to saturation 20 and a colour darker than 20 to value 20
    // with full saturation, so that the new hue shows.
    virtual ColorHSV SetHue(int hue);
    virtual ColorHSV TurnHue(int degrees);
    // Lighter (amount > 0) or darker; past white or black the saturation gives way instead.
    virtual ColorHSV ShiftValue(int amount);

private:
    uint8_t m_alpha = 0;
    uint16_t m_hue = 0;
    uint16_t m_saturation = 0;
    uint16_t m_value = 0;
};
