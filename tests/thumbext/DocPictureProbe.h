// What a document picture holds, read back from its EMF records: the texts it draws (string,
// reference point) and the fonts it creates (height, face); and the metrics of a font measured
// on the screen, the device that a recording without a window measures on. Drawings are checked
// by records and measured metrics, never by glyph pixels.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/GdiObjects.h"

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
    HENHMETAFILE h = GetEnhMetaFileW(path.c_str());
    if (!h) return p;
    const UINT size = GetEnhMetaFileBits(h, 0, nullptr);
    std::vector<BYTE> bits(size);
    if (size) GetEnhMetaFileBits(h, size, bits.data());
    DeleteEnhMetaFile(h);
    p.bytes = size;
    for (size_t off = 0; off + sizeof(EMR) <= bits.size();) {
        const auto* rec = reinterpret_cast<const EMR*>(bits.data() + off);
        if (rec->nSize < sizeof(EMR) || off + rec->nSize > bits.size()) return p;
        if (rec->iType == EMR_EXTTEXTOUTW) {
            const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
            Text out;
            out.x = t->emrtext.ptlReference.x;
            out.y = t->emrtext.ptlReference.y;
            const size_t at = t->emrtext.offString, n = t->emrtext.nChars;
            if (at + n * sizeof(wchar_t) <= rec->nSize)
                out.text.assign(reinterpret_cast<const wchar_t*>(bits.data() + off + at), n);
            p.texts.push_back(out);
        } else if (rec->iType == EMR_EXTCREATEFONTINDIRECTW) {
            const auto* f = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(rec);
            p.fonts.push_back({f->elfw.elfLogFont.lfHeight, f->elfw.elfLogFont.lfFaceName});
        }
        off += rec->nSize;
    }
    p.ok = true;
    return p;
}

// A font of the given size in tenths of a point, made as the documents make theirs when they
// draw for a recording without a window, selected into the screen's context.
class Measure {
public:
    Measure(int tenths, LPCWSTR face) : dc_(GetDC(nullptr)) {
        font_.CreatePointFont(tenths, face, nullptr);
        old_ = SelectObject(dc_, font_.m_hObject);
        GetTextMetricsW(dc_, &tm_);
        LOGFONTW lf{};
        font_.GetLogFont(&lf);
        height_ = lf.lfHeight;
    }
    ~Measure() {
        SelectObject(dc_, old_);
        ReleaseDC(nullptr, dc_);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    LONG RowHeight() const { return tm_.tmHeight; }
    LONG CharUnit() const { return tm_.tmAveCharWidth; }
    LONG FontHeight() const { return height_; }  // the LOGFONT height of the font
    LONG Width(const std::wstring& s) const {
        SIZE sz{};
        GetTextExtentPoint32W(dc_, s.c_str(), static_cast<int>(s.size()), &sz);
        return sz.cx;
    }

private:
    HDC dc_;
    CFont font_;
    HGDIOBJ old_ = nullptr;
    TEXTMETRICW tm_{};
    LONG height_ = 0;
};

}  // namespace docpic
