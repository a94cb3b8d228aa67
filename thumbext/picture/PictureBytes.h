// What the picture checks and the budgeted play share: the little-endian fields of a picture held
// in memory, read by copy (records need not be aligned), a range test that cannot wrap, the
// verdicts, and the check of a device-independent bitmap that EMF and WMF records both carry.
// Only for the files of those three jobs.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstring>

#include "thumbext/picture/PictureVerdict.h"

namespace picture_bytes {

using u64 = unsigned long long;

inline DWORD Dw(const BYTE* p, size_t at) {
    DWORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
inline WORD Wd(const BYTE* p, size_t at) {
    WORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
inline LONG Lg(const BYTE* p, size_t at) { return static_cast<LONG>(Dw(p, at)); }

inline PictureVerdict Fail(const char* why) {
    PictureVerdict v;
    v.why = why;
    return v;
}

inline PictureVerdict Passed(u64 records, u64 bytes) {
    PictureVerdict v;
    v.ok = true;
    v.records = static_cast<size_t>(records);
    v.bytes = static_cast<size_t>(bytes);
    return v;
}

// Range [off, off + len) inside [0, size), in 64 bits so that no sum wraps.
inline bool Inside(u64 off, u64 len, u64 size) { return off <= size && len <= size - off; }

// A device-independent bitmap of a record: its info block of cbBmi bytes at bmi (inside the
// record) and its bits of cbBits bytes; lines: how many lines the bits must hold (0: all of
// them). usage: DIB_RGB_COLORS, DIB_PAL_COLORS or DIB_PAL_INDICES.
bool DibFits(const BYTE* bmi, u64 cbBmi, u64 cbBits, DWORD usage, u64 lines = 0);

}  // namespace picture_bytes
