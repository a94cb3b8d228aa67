/*
 * Takes another program's clipboard data into values of its own. A metafile's bytes are copied
 * out, capped by size and passed through CheckEmfBytes before a new metafile is built from them. A
 * recording size is clamped from the bounds, and text is bounded by its block's size. The
 * functions share no state and need no call order.
 */
#include "viewer/dialog/PasteData.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "foundation/Report.h"
#include "thumbext/picture/PictureCheck.h"

UniqueEmf CheckedPastedPicture(HENHMETAFILE emf) {
    if (!emf) return UniqueEmf();
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    // With a null buffer the call returns the needed size, and zero means failure.
    if (size == 0 || size > kPastedPictureLimit) return UniqueEmf();
    std::vector<BYTE> bytes;
    try {
        bytes.resize(size);
    } catch (const std::exception&) {
        return UniqueEmf();
    }
    // A second read that yields a different count is refused.
    if (GetEnhMetaFileBits(emf, size, bytes.data()) != size) return UniqueEmf();
    const PictureVerdict v = CheckEmfBytes(bytes.data(), bytes.size());
    if (!v.ok) {
        ReportLogLine(L"Damaged picture  clipboard  " + std::wstring(v.why, v.why + std::strlen(v.why)));
        return UniqueEmf();
    }
    // Built from the checked length v.bytes, not from size.
    return UniqueEmf(SetEnhMetaFileBits(static_cast<UINT>(v.bytes), bytes.data()));
}

SIZE PastedPictureSize(const RECTL& bounds, SIZE fallback) {
    long long w = static_cast<long long>(bounds.right) - bounds.left;
    long long h = static_cast<long long>(bounds.bottom) - bounds.top;
    if (w < 1 || h < 1) return fallback;
    const long long longest = std::max(w, h);
    if (longest > kPastedSideLimit) {
        // Example: a picture 65534 by 100 becomes 32767 by 50.
        w = std::max(1LL, w * kPastedSideLimit / longest);
        h = std::max(1LL, h * kPastedSideLimit / longest);
    }
    return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
}

std::wstring PastedText(HANDLE block) {
    if (!block) return std::wstring();
    const SIZE_T bytes = GlobalSize(block);
    const auto* chars = static_cast<const wchar_t*>(GlobalLock(block));
    if (!chars) return std::wstring();
    std::wstring text;
    try {
        // Example: a 7-byte block allows at most 3 characters.
        text.assign(chars, wcsnlen(chars, bytes / sizeof(wchar_t)));
    } catch (const std::exception&) {
        text.clear();
    }
    GlobalUnlock(block);
    return text;
}
