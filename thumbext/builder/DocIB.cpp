#include "thumbext/builder/DocIB.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "classlib/CArchive.h"
#include "classlib/CDC.h"
#include "classlib/CFile.h"
#include "classlib/Handles.h"
#include "foundation/Encoding.h"
#include "foundation/FileOnce.h"
#include "foundation/FileTimes.h"
#include "foundation/Folders.h"
#include "foundation/Locks.h"
#include "foundation/Paths.h"
#include "foundation/StrUtil.h"
#include "services/report/DbgDump.h"
#include "services/draw/Draw3D.h"
#include "services/draw/UseGdiPlus.h"
#include "thumbext/document/BDocCSV_D.h"
#include "thumbext/picture/BoundedCache.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/builder/ColorHSV.h"
#include "thumbext/document/DocHead.h"
#include "thumbext/document/DocKind.h"
#include "thumbext/picture/ExtSettings.h"
#include "thumbext/picture/MetaFile.h"
#include "thumbext/document/TextToEmf.h"
#include "thumbext/picture/TitlePicture.h"

namespace {

// The module this code is linked into: the extension's DLL in the shell, a test program in tests.
// It does not move while it is loaded, so it is asked for once.
const CString& OwnModulePath() {
    static const CString path = [] {
        HMODULE self = nullptr;
        GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&OwnModulePath), &self);
        return CString(GetModuleFilePath(self));
    }();
    return path;
}

BOOL RunningInExplorer() {
    static const BOOL inExplorer = FindNoCase(GetModuleFilePath(nullptr).c_str(), L"explorer.exe") >= 0;
    return inExplorer;
}

// Selects an object into a context and selects the previous one back at the end of the scope.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(SelectObject(dc, object)) {}
    ~Selection() {
        if (m_old) SelectObject(m_dc, m_old);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// Everything the background of a thumbnail (the tinted fill, the raised frame, the encoding
// frame) depends on, and the screen format its pixels are in.
struct BackgroundKey {
    int width, height;
    COLORREF background, frame;
    int frameWidth;
    int bitsPerPixel;
    auto Tie() const { return std::tie(width, height, background, frame, frameWidth, bitsPerPixel); }
    bool operator<(const BackgroundKey& o) const { return Tie() < o.Tie(); }
};

// Pixels of backgrounds drawn before, as 32-bit top-down rows (no GDI object outlives a call).
// The raised frame is drawn with GDI+ gradients, many times the cost of playing a small picture;
// Explorer asks for one or two sizes at a time. At most 16 backgrounds and 16 MiB.
BoundedCache<BackgroundKey, std::shared_ptr<const std::vector<DWORD>>>& BackgroundMemo() {
    static BoundedCache<BackgroundKey, std::shared_ptr<const std::vector<DWORD>>> memo(16, 16u << 20);
    return memo;
}

BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void DrawBackground(CDC& memory, int width, int height, COLORREF background, COLORREF frame, int frameWidth) {
    const CRect image(0, 0, width, height);
    {
        CBrush brush(background);
        FillRect(memory, &image, brush);
    }
    DrawIndicator(&memory, image, background, kStyleRaised, CSize(1, 1), CSize(1, 1), FALSE);
    if (frame != CLR_INVALID) {
        CPen pen(PS_SOLID, frameWidth, frame);
        Selection selectPen(memory, pen);
        Selection selectBrush(memory, GetStockObject(NULL_BRUSH));
        Rectangle(memory, 0, 0, width, height);
    }
}

}  // namespace

void PaintThumbnailBackground(CDC& memory, int width, int height, COLORREF background, COLORREF frame,
                              int frameWidth) {
    const BackgroundKey key{width, height, background, frame, frameWidth, GetDeviceCaps(memory, BITSPIXEL)};
    // Only true-colour and high-colour screens give back exactly the pixels they were given.
    const bool keep = key.bitsPerPixel >= 16 && width > 0 && height > 0;
    BITMAPINFO info = TopDown32(width, height);
    if (keep) {
        if (const auto known = BackgroundMemo().Find(key)) {
            if (SetDIBitsToDevice(memory, 0, 0, width, height, 0, 0, 0, height, (*known)->data(), &info,
                                  DIB_RGB_COLORS) == height)
                return;
        }
    }
    // A drawing without GDI+ (it did not start) is not kept: the next one may have it.
    GdiPlusInUse gdiPlus;
    DrawBackground(memory, width, height, background, frame, frameWidth);
    if (!keep || !gdiPlus.IsOn()) return;
    try {
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        auto pixels = std::make_shared<std::vector<DWORD>>(count);
        void* bits = nullptr;
        UniqueGdi<HBITMAP> copy(CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        UniqueDC copyContext(CreateCompatibleDC(memory));
        if (!copy || !copyContext || !bits) return;
        {
            Selection selectCopy(copyContext.get(), copy.get());
            if (!BitBlt(copyContext.get(), 0, 0, width, height, memory, 0, 0, SRCCOPY)) return;
            GdiFlush();
            std::memcpy(pixels->data(), bits, count * sizeof(DWORD));
        }
        BackgroundMemo().Store(key, std::move(pixels), count * sizeof(DWORD));
    } catch (const std::exception&) {
        // Not kept; drawn again next time.
    }
}

void ForgetThumbnailBackgrounds() { BackgroundMemo().Clear(); }

size_t RememberedBackgroundCount() { return BackgroundMemo().Size(); }

COLORREF EncodingFrameColor(int code) {
    switch (code) {
        case kEncUtf8:
            return RGB(230, 230, 128);
        case kEncUtf16LE:
            return RGB(255, 128, 255);
        case kEncUtf16BE:
            return RGB(128, 230, 230);
        case kEncUtf32LE:
            return RGB(255, 64, 128);
        case kEncUtf32BE:
            return RGB(64, 128, 128);
        case kEncAscii:
            return RGB(230, 230, 230);
        case kEncSjis:
            return RGB(128, 192, 128);
        case kEncUndecided:
            return CLR_INVALID;
        default:
            return RGB(0, 0, 0);
    }
}

int KindHueTurn(const CString& path) {
    if (IsCsvKind(path)) return 270;
    if (IsTextKind(path)) return 180;
    if (IsShellExtKind(path)) return 90;
    return 0;
}

COLORREF KindBackgroundColor(const CString& path, COLORREF window) {
    const int turn = KindHueTurn(path);
    if (turn == 0) return window;
    ColorHSV hsv(window);
    hsv.TurnHue(turn);
    return hsv.ToColorRef();
}

int IconSideFor(int m) {
    if (m <= 16) return 4;
    if (m <= 32) return 8;
    if (m <= 64) return 16;
    if (m <= 128) return 32;
    if (m <= 192) return 48;
    return (m / 16) * 4;
}

SIZE ThumbnailSize(const SIZE& requested) {
    if (requested.cx == 0 && requested.cy == 0) return SIZE{600, 600};
    const long long w = requested.cx, h = requested.cy;
    const long long longer = std::max(w, h);
    if (longer <= kMaxThumbnailSide) return requested;
    // Drawn at most kMaxThumbnailSide on its longer side, in proportion (at least one pixel).
    SIZE s;
    s.cx = static_cast<LONG>(std::max<long long>(1, w * kMaxThumbnailSide / longer));
    s.cy = static_cast<LONG>(std::max<long long>(1, h * kMaxThumbnailSide / longer));
    if (w <= 0) s.cx = requested.cx;
    if (h <= 0) s.cy = requested.cy;
    return s;
}

namespace {
std::atomic<DWORD> g_bitmapLockWaitMs{3000};
}  // namespace

DWORD BitmapLockWaitMs() { return g_bitmapLockWaitMs.load(); }
void SetBitmapLockWaitMs(DWORD ms) { g_bitmapLockWaitMs.store(ms); }

BOOL DocIB::MakeCsvCache(const CString& cache) {
    if (cache.IsEmpty()) return FALSE;
    // One try, shared with every other user of the file: a document that another program holds
    // is not waited for and gets no cache picture now, so that it is drawn once it can be read.
    UniqueFile handle = OpenFileOnce(m_path);
    LARGE_INTEGER size = {};
    if (!handle || !GetFileSizeEx(handle.get(), &size)) return FALSE;
    BDocCSV_D doc;
    if (size.QuadPart != 0) {
        CFile file(handle.release());
        BOOL loaded;
        {
            CArchive ar(&file, CArchive::load, 4096);
            loaded = doc.Serialize(ar);
            ar.Close();
        }
        file.Close();
        // A picture of part of the table would stay in the cache for good.
        if (!loaded) return FALSE;
    }
    handle.reset();
    // Recorded in memory and written as it is, so that the thumbnail plays it from memory; a
    // file that cannot be written so is recorded into as before (names the platform refuses
    // have fallbacks there).
    UniqueEmf picture = doc.RecordEmf(cache, CSize(0, 0));
    if (!picture) return FALSE;
    if (WriteEmfFile(picture.get(), cache)) {
        m_recorded = std::move(picture);
        m_recordedPath = cache;
        return TRUE;
    }
    picture.reset();
    doc.SaveAsEmf(cache, CSize(0, 0));
    return FileExistsWS(cache);
}

CString DocIB::BuildDocumentEmf() {
    CString r = m_path;
    if (GetExtensionLower(m_path) != L"emf") {
        const CString fullSide = m_path + L".emf";
        CString cache = MakeCacheEmfPath(m_path, 0);
        if (!FileExistsWS(cache) && FileExistsNetAware(fullSide)) cache = fullSide;
        if (FileExistsNetAware(cache)) {
            r = cache;
        } else if (IsCsvKind(m_path)) {
            if (MakeCsvCache(cache)) r = cache;
        } else if (IsTextKind(m_path)) {
            if (RenderTextDocumentEmf(m_path, cache, FALSE)) r = cache;
        }
        if (!(GetExtensionLower(r) == L"emf" && FileExistsWS(r))) {
            const CString sibling = GetFolderPart(m_path) + L"\\" + GetBaseName(m_path) + L".emf";
            if (FileExistsNetAware(fullSide))
                r = fullSide;
            else if (FileExists(sibling))
                r = sibling;
        }
    }
    if (GetExtensionLower(r) != L"emf") {
        r.Empty();
        if (ReadProductInt(L"DocIB", L"MakeTitleMF", 0) != 0) r = MakeTitleEmf(m_path);
    }
    return r;
}

HICON DocIB::GetFileIcon(int side) {
    if (!FileExistsWS(m_path)) return nullptr;
    SHFILEINFOW info{};
    UINT flags = SHGFI_ICON | (side <= 16 ? SHGFI_SMALLICON : 0);
    if (!SHGetFileInfoW(m_path, 0, &info, sizeof(info), flags)) return nullptr;
    return info.hIcon;
}

HBITMAP DocIB::GetBitmap(const SIZE* size) {
    if (!FileExistsWS(m_path)) return nullptr;
    SettingsLookScope looks;
    _MutexS_ lock(L"DocIB::GetBitmap");
    // Every drawing under the lock is bounded, but a shell thread is never kept longer than this:
    // without the lock the thumbnail answers without a picture.
    if (!lock.Lock(BitmapLockWaitMs())) return nullptr;
    ScopedUnlock unlock(&lock);

    const CString emf = BuildDocumentEmf();
    if (emf.IsEmpty() || !FileExistsWS(emf)) return nullptr;

    const SIZE want = ThumbnailSize(size ? *size : SIZE{0, 0});
    const int width = want.cx, height = want.cy;
    const CRect image(0, 0, width, height);

    CClientDC screen(nullptr);
    if (!screen.m_hDC) return nullptr;
    // The bitmap is deleted unless it is handed out; the memory context goes first.
    CBitmap bitmap;
    CDC memory;
    if (!bitmap.CreateCompatibleBitmap(&screen, width, height) || !memory.CreateCompatibleDC(&screen))
        return nullptr;
    {
        Selection selectBitmap(memory, bitmap);

        const int drawIcon = ReadProductInt(L"DocIB", L"DrawIconInImage", RunningInExplorer() ? 1 : 0);
        const int frameWidth = ReadProductInt(L"DocIB", L"DrawEncodeFrameWidth", 1);

        const COLORREF background = KindBackgroundColor(m_path, GetSysColor(COLOR_WINDOW));
        const COLORREF frame = EncodingFrameColor(DetectTextEncoding(m_path));
        PaintThumbnailBackground(memory, width, height, background, frame, frameWidth);

        {
            MetaFile picture(MetaFile::kEmf);
            if (m_recorded && emf == m_recordedPath) {
                picture.DrawRecorded(&memory, image, m_recorded.get());
            } else {
                picture.SetFileName(emf);
                picture.Draw(&memory, image);
            }
        }

        const CString temp = GetTempFolder();
        if (!temp.IsEmpty() && emf.Find(temp) >= 0) TouchFile(emf, 0);

        if (drawIcon != 0) {
            const int side = IconSideFor(width < height ? width : height);
            if (const UniqueIcon icon{GetFileIcon(side)})
                DrawIconEx(memory, 1, 1, icon.get(), side, side, 0, nullptr, DI_NORMAL);
        }
    }
    LogMessage(OwnModulePath() + L"\t" + m_path);
    return static_cast<HBITMAP>(bitmap.Detach());
}
