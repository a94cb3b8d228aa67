// Reading back what a recorded EMF picture holds: its records, the fonts it creates and the
// texts it draws (string and reference point), its header and its first bytes, so that a
// drawing is checked by its records and by measured metrics, never by glyph pixels.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/Handles.h"

namespace emfrec {

// The picture's bytes as the file holds them.
inline std::vector<BYTE> Bits(HENHMETAFILE h) {
    const UINT size = GetEnhMetaFileBits(h, 0, nullptr);
    std::vector<BYTE> bits(size);
    if (size) GetEnhMetaFileBits(h, size, bits.data());
    return bits;
}

// The records that the bytes hold, each as its bytes, up to the first one that does not fit.
inline std::vector<std::vector<BYTE>> Split(const std::vector<BYTE>& bits) {
    std::vector<std::vector<BYTE>> out;
    for (size_t off = 0; off + sizeof(EMR) <= bits.size();) {
        const auto* rec = reinterpret_cast<const EMR*>(bits.data() + off);
        if (rec->nSize < sizeof(EMR) || off + rec->nSize > bits.size()) break;
        out.emplace_back(bits.begin() + off, bits.begin() + off + rec->nSize);
        off += rec->nSize;
    }
    return out;
}

// Every record of a picture held in memory.
inline std::vector<std::vector<BYTE>> Records(HENHMETAFILE h) { return Split(Bits(h)); }

// Every record of the picture, each as its bytes; empty when the file is no EMF.
inline std::vector<std::vector<BYTE>> Records(const std::wstring& path) {
    UniqueEmf h(GetEnhMetaFileW(path.c_str()));
    if (!h) return {};
    auto out = Records(h.get());
    h.reset();
    return out;
}

inline DWORD TypeOf(const std::vector<BYTE>& rec) { return reinterpret_cast<const EMR*>(rec.data())->iType; }

// The records of one type as their structure (EMRRECTANGLE, EMRBITBLT, ...), in order.
template <class T>
std::vector<T> RecordsOf(const std::vector<std::vector<BYTE>>& recs, DWORD type) {
    std::vector<T> out;
    for (const auto& rec : recs) {
        if (TypeOf(rec) != type || rec.size() < sizeof(T)) continue;
        T t;
        std::memcpy(&t, rec.data(), sizeof t);
        out.push_back(t);
    }
    return out;
}

// The logical fonts that the picture creates, in order.
inline std::vector<LOGFONTW> Fonts(const std::vector<std::vector<BYTE>>& recs) {
    std::vector<LOGFONTW> out;
    for (const auto& rec : recs) {
        if (TypeOf(rec) != EMR_EXTCREATEFONTINDIRECTW) continue;
        out.push_back(reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(rec.data())->elfw.elfLogFont);
    }
    return out;
}

struct Text {
    std::wstring text;
    POINTL at{};        // the reference point
    DWORD options = 0;  // ETO_* flags
    RECTL clip{};       // the clipping or opaquing rectangle (with ETO_CLIPPED / ETO_OPAQUE)
};

// The texts that the picture draws, in order.
inline std::vector<Text> Texts(const std::vector<std::vector<BYTE>>& recs) {
    std::vector<Text> out;
    for (const auto& rec : recs) {
        if (TypeOf(rec) != EMR_EXTTEXTOUTW) continue;
        const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(rec.data());
        Text x;
        x.at = t->emrtext.ptlReference;
        x.options = t->emrtext.fOptions;
        x.clip = t->emrtext.rcl;
        const size_t off = t->emrtext.offString, n = t->emrtext.nChars;
        if (off + n * sizeof(wchar_t) <= rec.size())
            x.text.assign(reinterpret_cast<const wchar_t*>(rec.data() + off), n);
        out.push_back(x);
    }
    return out;
}

// The picture's header; all zero when the file is no EMF.
inline ENHMETAHEADER Header(const std::wstring& path) {
    ENHMETAHEADER head = {};
    if (HENHMETAFILE h = GetEnhMetaFileW(path.c_str())) {
        GetEnhMetaFileHeader(h, sizeof(head), &head);
        DeleteEnhMetaFile(h);
    }
    return head;
}

// The file's first n bytes (fewer when it is shorter; none when it is missing).
inline std::vector<BYTE> Head(const std::wstring& path, size_t n) {
    std::vector<BYTE> out(n);
    UniqueFile h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    if (!h) return {};
    DWORD got = 0;
    if (n) ReadFile(h.get(), out.data(), static_cast<DWORD>(n), &got, nullptr);
    h.reset();
    out.resize(got);
    return out;
}

}  // namespace emfrec
