/*
 * Records small EMF pictures into a cache folder: a document's base name or a coloured caption as
 * text, a program icon, a program bitmap drawn with a raster operation, or the shell's icon for a
 * file. Each maker builds a NamedPicture from a key, returns at once if that file already exists,
 * and otherwise records into the MetaFileSE and passes it to CloseOrDropPicture with whether the
 * drawing succeeded. Every maker returns the file name, recorded or not, and it is empty when
 * there is no temporary folder. Keys carry what changes the picture: colour, raster operation,
 * icon size, program or file time.
 */
#include "thumbext/picture/TitlePicture.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/Gdi.h"
#include "classlib/Handles.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "services/report/DbgDump.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"

namespace {

// A picture starts at the folder's name; the recording puts the extension on.
struct NamedPicture {
    MetaFileSE picture;
    CString file;
    // No name (and no picture) without a usable temporary folder.
    explicit NamedPicture(const CString& name) {
        const CString folder = MetaFileSE::PictureFolder();
        if (folder.IsEmpty()) return;
        // The file name is read back from the picture after SetFileName, so it includes whatever
        // extension the recording adds.
        picture.SetFileName(folder + name);
        file = picture.GetFileName();
    }
};

// The default GUI font at 100 logical units.
bool MakeTitleFont(CFont& font) {
    LOGFONTW lf = {};
    if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf)) return false;
    lf.lfHeight = 100;
    return font.CreateFontIndirect(&lf) != FALSE;
}

// Measures the text on the main window (the screen without one), then records it into exactly
// the rectangle it needs.
CString MakeTextPicture(const CString& name, const CString& text, bool colored, COLORREF color,
                        BOOL singleLine) {
    NamedPicture p(name);
    // A cached picture is returned before any font is made or text measured.
    if (FileExistsNetAware(p.file)) return p.file;
    CFont font;
    if (!MakeTitleFont(font)) return p.file;
    const UINT lineRule = singleLine ? DT_SINGLELINE : DT_WORDBREAK;
    // The start width sets where words wrap. DT_CALCRECT then grows the 10-unit height, and the
    // width too for a single line, to what the text needs.
    CRect rect(0, 0, TitleStartWidth(static_cast<size_t>(text.GetLength())), 10);
    {
        // Measuring uses the same font as the recording, so the recorded rectangle fits the drawn
        // text.
        CClientDC screen(AfxGetMainWnd());
        if (screen.m_hDC) {
            HFONT oldFont = screen.SelectObject(&font);
            // The colour is set and restored only for captions; a title keeps the context's
            // colour.
            COLORREF oldColor = colored ? screen.SetTextColor(color) : 0;
            screen.DrawText(text, &rect, DT_CALCRECT | DT_NOPREFIX | lineRule);
            if (colored) screen.SetTextColor(oldColor);
            screen.SelectObject(oldFont);
        }
    }
    CDC* dc = p.picture.CreateRecording(nullptr, rect, TRUE);
    if (!dc) return p.file;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    HFONT oldFont = dc->SelectObject(&font);
    COLORREF oldColor = colored ? dc->SetTextColor(color) : 0;
    CRect draw(rect);
    // DT_NOCLIP keeps overhanging glyph edges that fall just outside the measured rectangle.
    dc->DrawText(text, &draw, DT_NOCLIP | DT_NOPREFIX | lineRule);
    if (colored) dc->SetTextColor(oldColor);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    CloseOrDropPicture(p.picture, true);
    return p.file;
}

// "<program base name>_<its modification time>": icon and bitmap pictures change names with
// the program that holds the resources.
CString ProgramPart() {
    const CString module(GetModuleFilePath(nullptr).c_str());
    return GetBaseName(module) + L"_" + FileTimeStamp(module);
}

CString Padded5(UINT id) {
    CString s;
    s.Format(L"%05d", static_cast<int>(id));
    return s;
}

}  // namespace

int TitleStartWidth(size_t textLength) {
    // Width grows with the square root of the length. For 100 characters, sqrt(100) + 2 = 12
    // units, or 600. For 9 characters, 3 + 2 = 5 is raised to the 10-unit minimum, or 500.
    const double root = std::sqrt(static_cast<double>(textLength)) + 2.0;
    const long long units = std::max<long long>(10, static_cast<long long>(root));
    // The cap keeps the product within int for any length.
    return static_cast<int>(std::min<long long>(units * 50, INT_MAX / 2));
}

CString RasterOpName(DWORD rop) {
    switch (rop) {
        case NOTSRCCOPY:
            return L".NotSrcCopy";
        case SRCINVERT:
            return L".SrcInvert_";
        case SRCAND:
            return L".Src__And__";
        case MERGEPAINT:
            return L".MergePaint";
        case MERGECOPY:
            return L".MergeCopy_";
        case SRCCOPY:
            return L".Src__Copy_";
        default:
            break;
    }
    CString s;
    // Ten hex digits after the dot give 11 characters, the same length as every named operation
    // above.
    s.Format(L".%010x", static_cast<unsigned>(rop));
    return s;
}

CString MakeTitleEmf(const CString& documentPath) {
    const CString name = L"FT_MF\\FT_" + SafeFileNameOf(ShortenCachePath(documentPath));
    return MakeTextPicture(name, GetBaseName(documentPath), false, 0, FALSE);
}

CString MakeCaptionEmf(const CString& text, COLORREF color, BOOL singleLine) {
    // The colour in hex is part of the key, so the same text in two colours gets two files.
    const CString key = IntToCString(static_cast<int>(color), 16) + L"." + text;
    return MakeTextPicture(L"FT_MF\\CAPTION_" + SafeFileNameOf(key), text, true, color, singleLine);
}

CString MakeIconEmf(UINT iconId) {
    // The stamp is taken once, at the first call, so every icon picture in one run shares it.
    static const CString loadStamp(FormatNow(L".%H%M%S").c_str());
    NamedPicture p(L"IconMF\\" + ProgramPart() + L"_ICON___" + Padded5(iconId) + loadStamp);
    if (FileExistsNetAware(p.file)) return p.file;
    HICON icon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(iconId));
    if (!icon) return p.file;
    CDC* dc = p.picture.CreateRecording(nullptr, CRect(0, 0, 32, 32), TRUE);
    if (!dc) return p.file;
    const bool drawn = dc->DrawIcon(0, 0, icon) != FALSE;
    CloseOrDropPicture(p.picture, drawn);
    return p.file;
}

CString MakeBitmapEmf(UINT bitmapId, DWORD rop) {
    static const CString loadStamp(FormatNow(L".%H%M%S").c_str());
    NamedPicture p(L"IconMF\\" + ProgramPart() + L"_BITMAP_" + Padded5(bitmapId) + loadStamp +
                   RasterOpName(rop));
    if (FileExistsNetAware(p.file)) return p.file;
    CBitmap bitmap;
    BITMAP bm = {};
    if (!bitmap.LoadBitmap(bitmapId) || !bitmap.GetBitmap(&bm)) return p.file;
    CDC* dc = p.picture.CreateRecording(nullptr, CRect(0, 0, bm.bmWidth, bm.bmHeight), TRUE);
    if (!dc) return p.file;
    CDC memory;
    // A context compatible with the recording is tried first, then one compatible with the screen.
    if (!memory.CreateCompatibleDC(dc) && !memory.CreateCompatibleDC(nullptr)) {
        CloseOrDropPicture(p.picture, false);
        return p.file;
    }
    HBITMAP old = memory.SelectObject(&bitmap);
    const bool drawn = dc->BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memory, 0, 0, rop) != FALSE;
    // The old bitmap goes back before the picture is closed, while memory is still alive.
    memory.SelectObject(old);
    CloseOrDropPicture(p.picture, drawn);
    return p.file;
}

CString MakeFileIconEmf(const CString& filePath, BOOL small) {
    NamedPicture p(L"IconMF\\" + SafeFileNameOf(filePath) + L"." + FileTimeStamp(filePath) +
                   (small ? L".s" : L"._"));
    if (FileExistsNetAware(p.file)) return p.file;
    if (!FileExistsNetAware(filePath)) return p.file;
    SHFILEINFOW info = {};
    const UINT flags = SHGFI_ICON | (small ? SHGFI_SMALLICON : 0u);
    if (!SHGetFileInfoW(filePath, 0, &info, sizeof info, flags) || !info.hIcon) return p.file;
    // The icon from SHGetFileInfoW is held here for the rest of the function.
    const UniqueIcon icon(info.hIcon);
    const int side = small ? 16 : 32;
    CDC* dc = p.picture.CreateRecording(nullptr, CRect(0, 0, side, side), TRUE);
    bool drawn = false;
    if (dc) {
        drawn = dc->DrawIcon(0, 0, icon.get()) != FALSE;
        CloseOrDropPicture(p.picture, drawn);
    }
    return p.file;
}

SIZE GetBitmapSize(UINT bitmapId) {
    // The size stays 0 by 0 when the bitmap cannot be loaded or read.
    SIZE size = {0, 0};
    CBitmap bitmap;
    BITMAP bm = {};
    if (bitmap.LoadBitmap(bitmapId) && bitmap.GetBitmap(&bm)) {
        size.cx = bm.bmWidth;
        size.cy = bm.bmHeight;
    }
    return size;
}
