// What a document picture holds, read back from its EMF records: the texts it draws (string,
// reference point) and the fonts it creates (height, face); and the metrics of a font measured
// on the screen, the device that a recording without a window measures on. Drawings are checked
// by records and measured metrics, never by glyph pixels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Handles.h"
#include "classlib/GdiObjects.h"
#include "tests/support/EmfRecords.h"

namespace docpic {

struct Text {
    LONG x = 0, y = 0;  // the reference point
    std::wstring text;
};

struct Font {
    LONG height = 0;
    std::wstring face;
};

struct Picture {
    bool ok = false;
    size_t bytes = 0;
    std::vector<Text> texts;
    std::vector<Font> fonts;
};

inline Picture Read(const std::wstring& path) {
    Picture p;
    UniqueEmf h(GetEnhMetaFileW(path.c_str()));
    if (!h) return p;
    const std::vector<BYTE> bits = emfrec::Bits(h.get());
    h.reset();
    p.bytes = bits.size();
    const auto recs = emfrec::Split(bits);
    for (const auto& t : emfrec::Texts(recs)) p.texts.push_back({t.at.x, t.at.y, t.text});
    for (const auto& f : emfrec::Fonts(recs)) p.fonts.push_back({f.lfHeight, f.lfFaceName});
    // A record that does not fit in the picture makes it unreadable.
    size_t used = 0;
    for (const auto& rec : recs) used += rec.size();
    p.ok = bits.size() - used < sizeof(EMR);
    return p;
}

// A font of the given size in tenths of a point, made as the documents make theirs when they
// draw for a recording without a window, selected into the screen's context.
class Measure {
public:
    Measure(int tenths, LPCWSTR face) : m_screen(UniqueWindowDC::Client(nullptr)), m_dc(m_screen.get()) {
        m_font.CreatePointFont(tenths, face, nullptr);
        m_old = SelectObject(m_dc, m_font.m_hObject);
        GetTextMetricsW(m_dc, &m_metrics);
        LOGFONTW lf{};
        m_font.GetLogFont(&lf);
        m_height = lf.lfHeight;
    }
    ~Measure() { SelectObject(m_dc, m_old); }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    LONG RowHeight() const { return m_metrics.tmHeight; }
    LONG CharUnit() const { return m_metrics.tmAveCharWidth; }
    LONG FontHeight() const { return m_height; }  // the LOGFONT height of the font
    LONG Width(const std::wstring& s) const {
        SIZE sz{};
        GetTextExtentPoint32W(m_dc, s.c_str(), static_cast<int>(s.size()), &sz);
        return sz.cx;
    }

private:
    UniqueWindowDC m_screen;
    HDC m_dc;
    CFont m_font;
    HGDIOBJ m_old = nullptr;
    TEXTMETRICW m_metrics{};
    LONG m_height = 0;
};

}  // namespace docpic
