/*
 * Records and draws Windows metafiles, both the older WMF form and the enhanced EMF form, through
 * one object whose kind is set from the file name's extension. A recording runs Create (a device
 * context on a file or in memory, with fallback names), then GetRefDC for drawing into it, then
 * Close or CloseKeeping; m_created gates the last two. Drawing reads the file once, checks the
 * bytes and plays a handle built from them, fitted into the target rectangle by the picture's
 * proportions. Placeable WMFs keep their head in m_header and a body copy at m_tempPath, which the
 * destructor removes. MetaFileSE names its recordings uniquely beneath the temporary folder.
 */
#include "thumbext/picture/MetaFile.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/CFile.h"
#include "classlib/Handles.h"
#include "foundation/DeleteList.h"
#include "foundation/FileAccess.h"
#include "foundation/FileOnce.h"
#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "services/report/DbgDump.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/ExtSettings.h"
#include "thumbext/picture/PictureCheck.h"

namespace {

// The folder words of the extension's picture folder.
const wchar_t kSEFolder[] = L"MFSE.tmp\\";
// Appended one beneath another after the temporary folder; each ends with a separator, so a file
// or folder name can follow directly.
const wchar_t kSEPictures[] = L"_MetaFSE.tmp\\";
const wchar_t kSECache[] = L"Cache\\";
const wchar_t kSERecent[] = L"RecentFM\\";

const int kDefaultExtent = 700;
// What a WMF is played into: its window is mapped isotropically from this extent.
const int kWmfWindowExtent = 600;
// A short name that needs this many characters or more is treated as having no short form; there
// is no second try with a larger buffer.
const DWORD kShortNameChars = 1024;
const size_t kPlaceableSize = sizeof(PlaceableHeader);
// Pictures above this size are not drawn on the shell's threads.
const size_t kPictureReadLimit = size_t{64} * 1024 * 1024;

// Without a window the recording gets a 700 by 700 square; otherwise the window's client area
// replaces it.
CRect DefaultRect(CWnd* window) {
    CRect r(0, 0, kDefaultExtent, kDefaultExtent);
    if (window) window->GetClientRect(&r);
    return r;
}

// Empty when the platform has no short form.
CString ShortName(const CString& path) {
    std::vector<wchar_t> buf(kShortNameChars, L'\0');
    // On a buffer that is too small the call answers the size it needs, so n equal to or above the
    // buffer size means no usable name.
    const DWORD n = GetShortPathNameW(path, buf.data(), kShortNameChars);
    if (n == 0 || n >= kShortNameChars) return CString();
    return CString(buf.data());
}

// Program NUL title NUL NUL: the form the platform wants for a metafile's description.
std::wstring Description(const CString& pictureName) {
    // The base name, then '\r', the picture's base name, then "\r\n"; the loop turns each of those
    // marks into NUL, so the text ends with two NULs as the description format requires.
    std::wstring d = GetBaseNameWS(GetModuleFilePath(nullptr));
    d += L'\r';
    d += GetBaseName(pictureName).str();
    d += L"\r\n";
    for (auto& c : d)
        if (c == L'\r' || c == L'\n') c = L'\0';
    return d;
}

// Pixels to 0.01 mm with the device's factors (integer factors, as the frame was always cut).
// FALSE for a device that reports no resolution.
bool ToHimetric(CDC& dc, const CRect& px, CRect& out) {
    const int hres = dc.GetDeviceCaps(HORZRES), vres = dc.GetDeviceCaps(VERTRES);
    if (hres <= 0 || vres <= 0) return false;
    // HORZSIZE is in millimetres, so times 100 gives 0.01 mm per screen width; 340 mm over 1920
    // pixels gives 34000/1920 = 17 (17.7 truncated), and a 700-pixel frame becomes 11900.
    const int fx = (dc.GetDeviceCaps(HORZSIZE) * 100) / hres;
    const int fy = (dc.GetDeviceCaps(VERTSIZE) * 100) / vres;
    out = CRect(px.left * fx, px.top * fy, px.right * fx, px.bottom * fy);
    return true;
}

// One edge of a frame (0.01 mm) in device pixels, truncated; 0 for a device without size.
float FrameEdgeToPixels(LONG edge, int res, int sizeMM) {
    if (sizeMM == 0) return 0.0f;
    // With 1920 pixels over 340 mm, an edge at 17000 becomes 17000*1920/34000 = 960 pixels.
    const float v =
        static_cast<float>(edge) * static_cast<float>(res) / (static_cast<float>(sizeMM) * 100.0f);
    return std::isfinite(v) ? std::trunc(v) : 0.0f;
}

// The platform's open of a picture file (GetMetaFileW, GetEnhMetaFileW), retried with the short
// name.
template <class Handle>
Handle OpenPicture(Handle(WINAPI* open)(LPCWSTR), const CString& name) {
    // Some names the platform's open refuses as written are accepted in their short form.
    Handle h = open(name);
    if (!h) {
        const CString s = ShortName(name);
        if (!s.IsEmpty()) h = open(s);
    }
    return h;
}

}  // namespace

// Both settings default to 1 (on) and go through ReadProductInt's kept values, so asking on every
// drawing costs no store.
BOOL MetaFileCreateUseSmallest() { return ReadProductInt(L"Draw", L"MetaFile_Create_UseSmallest", 1) != 0; }

BOOL MetaFileDrawUseBounds() { return ReadProductInt(L"Draw", L"MetaFile_Draw_UseBounds", 1) != 0; }

CRect FitPictureRect(const RECT& rect, double c, double d) {
    // Either proportion below one unit in magnitude gives the null rectangle, which PlayFitted
    // takes as nothing to draw.
    if (!(std::trunc(c) != 0) || !(std::trunc(d) != 0)) return CRect();
    const long long L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    const double W = static_cast<double>(R - L), H = static_cast<double>(B - T);
    const long long cx = (L + R) / 2, cy = (T + B) / 2;
    double w, h;
    // Whichever side limits the fit is filled fully. For rect 0,0,200,100 with c=400 and d=100,
    // width limits: w=200, h=50, centre 100,50, margin 4, giving 4,29,196,71.
    if (W / c <= H / d) {
        w = W;
        h = W * d / c;
    } else {
        w = H * c / d;
        h = H;
    }
    // A picture of absurd proportions (a crafted header) still gives a rectangle of ints.
    const double limit = 1 << 30;
    const long long hw = static_cast<long long>(std::clamp(w * 0.5, -limit, limit));
    const long long hh = static_cast<long long>(std::clamp(h * 0.5, -limit, limit));
    // An inset on every side of about one percent of width plus height, at least 1, so the picture
    // never touches the rectangle's edge.
    const long long m = static_cast<long long>(R - L + B - T) / 100 + 1;
    return CRect(static_cast<int>(cx - hw + m), static_cast<int>(cy - hh + m), static_cast<int>(cx + hw - m),
                 static_cast<int>(cy + hh - m));
}

CString FileTimeStamp(const CString& path) {
    CFileStatus st;
    // The file's modification time, or now when its status cannot be read; formatted in local time
    // as year, month, day, a dot, then hours, minutes, seconds.
    __time64_t t = CFile::GetStatus(path, st) ? st.m_mtime.GetTime() : _time64(nullptr);
    tm local = {};
    if (_localtime64_s(&local, &t) != 0) return CString();
    return CString(FormatTime(local, L"%Y%m%d.%H%M%S"));
}

// ---- MetaFile -------------------------------------------------------------------------------

MetaFile::MetaFile(int kind) : MetaFile(kind, DeliverableMetaFileForm()) {}

MetaFile::MetaFile(int kind, MetaFileForm form) : m_kind(kind), m_form(form) {}

// Starts as EMF; SetFileName switches to WMF when the name ends in ".wmf".
MetaFile::MetaFile(const CString& name) : MetaFile(kEmf) { MetaFile::SetFileName(name); }

MetaFile::~MetaFile() {
    // The body copy made by Draw or LoadWmf; it is also on the delete-at-exit list.
    if (!m_tempPath.IsEmpty() && FileExistsNetAware(m_tempPath)) {
        CFile::Remove(m_tempPath);
        m_tempPath.Empty();
    }
    ReleaseRefDC();
}

void MetaFile::ReleaseRefDC() {
    if (!m_refDC) return;
    // The attribute DC is detached before the window DC is released, so m_dc never holds a
    // released handle.
    m_dc.SetAttribDC(nullptr);
    m_refDC.reset();
}

BOOL MetaFile::SetFileName(const CString& name) {
    // An empty name changes nothing. "pic.WMF" sets kWmf and is stored as given; "pic.png" on an
    // EMF object is stored as "pic.png.emf".
    if (name.IsEmpty()) return FALSE;
    const CString ext = GetExtension(name);
    CString stored = name;
    if (ext.CompareNoCase(L"WMF") == 0)
        m_kind = kWmf;
    else if (ext.CompareNoCase(L"EMF") == 0)
        m_kind = kEmf;
    else
        stored += m_kind == kWmf ? L".wmf" : L".emf";
    m_path = stored;
    return TRUE;
}

CString MetaFile::GetFileName() {
    // Without a name the picture goes to "Error.Wmf" or "Error.Emf" in the temporary folder; empty
    // when there is none, which every caller treats as failure.
    if (!m_path.IsEmpty()) return m_path;
    const CString temp = GetTempFolder();
    if (temp.IsEmpty()) return CString();
    return temp + (m_kind == kWmf ? L"Error.Wmf" : L"Error.Emf");
}

BOOL MetaFile::CreateForWindow(CWnd* window, const CString& name) {
    if (!name.IsEmpty()) MetaFile::SetFileName(name);
    m_refWindow = window;
    // An empty name is passed so Create keeps the name just set here.
    return MetaFile::Create(window, DefaultRect(window), CString());
}

HDC MetaFile::StartRecording(int kind, HDC reference, LPCWSTR name, const RECT* frame, LPCWSTR description) {
    // A WMF recording takes no reference device, frame or description; a null name records in
    // memory.
    if (kind == kWmf) return CreateMetaFileW(name);
    return CreateEnhMetaFileW(reference, name, frame, description);
}

BOOL MetaFile::Create(CWnd* window, const RECT& rect, const CString& name) {
    if (!name.IsEmpty()) MetaFile::SetFileName(name);
    m_refWindow = window;
    if (m_dc.m_hDC) return FALSE;  // a recording is already running on this object

    CRect px(rect);
    // An empty rectangle falls back to the window's client area, or the 700-unit square.
    if (px.IsRectEmpty()) px = DefaultRect(window);
    const CString file = GetFileName();
    if (file.IsEmpty()) return FALSE;
    CClientDC screen(window);

    CRect frame;
    bool haveFrame = false;
    // Only an EMF carries a frame, computed from the screen's resolution.
    if (m_kind == kEmf) {
        haveFrame = ToHimetric(screen, px, frame);
    } else if (FileExists(file)) {
        CFile::Remove(file);  // an old WMF is replaced; if it cannot go, the recording says so
    }
    CreateFolderTree(GetFolderPart(file));

    const std::wstring description = Description(file);
    // A null frame lets the platform take the frame from what is drawn; the viewer form always
    // records that way.
    const bool smallest = m_form == MetaFileForm::Viewer || MetaFileCreateUseSmallest();
    const RECT* pFrame = (smallest || !haveFrame) ? nullptr : &frame;

    // In memory no file name is tried, so there is no fallback chain.
    if (m_inMemory && m_kind == kEmf) {
        HDC h = m_startRecording(m_kind, screen.m_hDC, nullptr, pFrame, description.c_str());
        if (h) m_dc.Attach(h);
        m_created = h ? 1 : 0;
        return m_created;
    }
    HDC h = m_startRecording(m_kind, screen.m_hDC, file, pFrame, description.c_str());
    // The second try quotes the name and drops the description.
    if (!h) h = m_startRecording(m_kind, screen.m_hDC, L"\"" + file + L"\"", pFrame, nullptr);
    if (!h) {
        // The last try goes through the short name, which only an existing file has.
        bool madeEmpty = false;
        if (!FileExists(file)) {
            CFile empty;
            // The platform's short name exists only for an existing file, so an empty one is made
            // first.
            if (!empty.Open(file, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)) return FALSE;
            empty.Close();
            madeEmpty = true;
        }
        const CString shortName = ShortName(file);
        if (!shortName.IsEmpty()) h = m_startRecording(m_kind, screen.m_hDC, shortName, pFrame, nullptr);
        // An empty file would pass for a finished picture (a cache entry, for ever).
        if (!h && madeEmpty) CFile::Remove(file);
    }
    if (h) m_dc.Attach(h);
    // m_created is what GetRefDC, Close and CloseKeeping test before touching m_dc.
    m_created = h ? 1 : 0;
    return m_created;
}

CDC* MetaFile::GetRefDC() {
    // Nothing before a successful Create; the window's client DC is attached once as attribute DC,
    // so measuring calls on the recording answer for that window.
    if (!m_created) return nullptr;
    if (!m_dc.m_hAttribDC && m_refWindow && !m_refDC) {
        m_refDC = UniqueWindowDC::Client(m_refWindow->GetSafeHwnd());
        if (m_refDC) m_dc.SetAttribDC(m_refDC.get());
    }
    return &m_dc;
}

BOOL MetaFile::Close() {
    if (!m_created) return FALSE;
    // The window DC is released before the recording ends; the recorded file stays on disk, only
    // the handle is deleted.
    ReleaseRefDC();
    if (m_kind == kWmf) {
        if (HMETAFILE h = m_dc.Close()) DeleteMetaFile(h);
    } else {
        UniqueEmf dropped(m_dc.CloseEnhanced());
    }
    return TRUE;
}

HENHMETAFILE MetaFile::CloseKeeping() {
    // The caller owns the returned EMF handle; a WMF recording always answers nullptr.
    if (!m_created) return nullptr;
    ReleaseRefDC();
    if (m_kind == kWmf) {
        if (HMETAFILE h = m_dc.Close()) DeleteMetaFile(h);
        return nullptr;
    }
    return m_dc.CloseEnhanced();
}

BOOL WriteEmfFile(HENHMETAFILE emf, const CString& path) {
    if (!emf || path.IsEmpty()) return FALSE;
    // The picture's byte count, asked with no buffer; the written file must have exactly this
    // size.
    const UINT size = GetEnhMetaFileBits(emf, 0, nullptr);
    if (size == 0) return FALSE;
    UniqueEmf written(CopyEnhMetaFileW(emf, path));
    const bool copied = written.get() != nullptr;
    written.reset();  // the copy's handle holds the file open
    // The platform does not say whether every byte went out (a full disk).
    const F_Stat st(path);
    if (copied && !st.Failed() && st.GetSize() == static_cast<long long>(size)) return TRUE;
    // The read-only bit is cleared first so a file left behind can still be deleted.
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path);
    return FALSE;
}

BOOL MetaFile::DrawInWindow(CWnd* window, const CString& name) {
    if (!name.IsEmpty()) MetaFile::SetFileName(name);
    // TRUE even for a damaged picture, which Draw then leaves undrawn.
    if (!window || !window->GetSafeHwnd() || !FileExists(GetFileName())) return FALSE;
    CClientDC dc(window);
    CRect client;
    window->GetClientRect(&client);
    MetaFile::Draw(&dc, client);
    return TRUE;
}

BOOL MetaFile::Draw(CDC* dc, const RECT& rect) {
    if (!dc || !dc->m_hDC) return FALSE;
    const CString file = GetFileName();
    if (!FileExists(file)) return FALSE;

    // The picture is read once, without waiting for a file another program holds, checked, and
    // played from the checked bytes: the platform's players trust every size and offset they find.
    std::vector<BYTE> bytes;
    bool whole = false;
    // A file that cannot be read or exceeds the limit is handled as no bytes; the damaged-picture
    // line is only written when there were bytes.
    if (!ReadFileOnce(file, kPictureReadLimit, bytes, &whole) || !whole) bytes.clear();

    UniqueWmf wmf;
    UniqueEmf emf;
    double c = 0, d = 0;
    // The screen's size is the fallback proportion, kept when the picture gives none.
    MeasureScreen(dc, c, d);
    if (m_kind == kWmf) {
        const BYTE* body = bytes.data();
        size_t bodySize = bytes.size();
        // A placeable WMF starts with the 22-byte head; it is kept in m_header and the check and
        // player see only what follows.
        const bool placeable =
            bodySize >= kPlaceableSize && *reinterpret_cast<const DWORD*>(body) == kPlaceableKey;
        if (placeable) {
            std::memcpy(&m_header, body, kPlaceableSize);
            body += kPlaceableSize;
            bodySize -= kPlaceableSize;
        }
        const PictureVerdict v = CheckWmfBytes(body, bodySize);
        if (!v.ok) {
            if (!bytes.empty()) DbgDumpText(L"Damaged picture  " + file.str());
        } else {
            if (placeable) {
                // The head's box gives the proportions: left 0, right 3000, top 0, bottom 2000
                // fits as 3:2.
                c = static_cast<double>(m_header.right) - m_header.left;
                d = static_cast<double>(m_header.bottom) - m_header.top;
                // Only the checked length of the body is copied, and only once per object.
                if (m_tempPath.IsEmpty()) SetTempName(CopyWmfBodyViaTemp(file, body, v.bytes));
            }
            wmf.reset(SetMetaFileBitsEx(static_cast<UINT>(v.bytes), body));
        }
    } else {
        const PictureVerdict v = CheckEmfBytes(bytes.data(), bytes.size());
        if (v.ok)
            emf.reset(SetEnhMetaFileBits(static_cast<UINT>(v.bytes), bytes.data()));
        else if (!bytes.empty())
            DbgDumpText(L"Damaged picture  " + file.str());
        // With no EMF handle the measurement leaves the screen's values in place.
        MeasureEmf(dc, emf.get(), c, d);
    }
    PlayFitted(dc, rect, c, d, wmf.get(), emf.get());
    return TRUE;
}

BOOL MetaFile::DrawRecorded(CDC* dc, const RECT& rect, HENHMETAFILE emf) {
    if (!dc || !dc->m_hDC || !emf) return FALSE;
    double c = 0, d = 0;
    MeasureScreen(dc, c, d);
    // The handle stays the caller's; nothing here deletes it.
    MeasureEmf(dc, emf, c, d);
    PlayFitted(dc, rect, c, d, nullptr, emf);
    return TRUE;
}

void MetaFile::MeasureScreen(CDC* dc, double& c, double& d) {
    c = 1024;
    d = 768;
    // Without an attribute DC the proportions are 1024 by 768.
    if (dc->m_hAttribDC) {
        c = ::GetDeviceCaps(dc->m_hAttribDC, HORZRES);
        d = ::GetDeviceCaps(dc->m_hAttribDC, VERTRES);
    }
}

void MetaFile::MeasureEmf(CDC* dc, HENHMETAFILE emf, double& c, double& d) {
    ENHMETAHEADER head = {};
    // An unreadable header leaves c and d as the caller set them.
    if (!emf || GetEnhMetaFileHeader(emf, sizeof(head), &head) == 0) return;
    const bool bounds = m_form == MetaFileForm::Extension && MetaFileDrawUseBounds();
    // rclBounds is the drawn area in device units; otherwise rclFrame, in 0.01 mm, is turned into
    // this device's pixels edge by edge.
    if (bounds) {
        c = static_cast<double>(head.rclBounds.right) - head.rclBounds.left;
        d = static_cast<double>(head.rclBounds.bottom) - head.rclBounds.top;
    } else {
        const int hres = dc->GetDeviceCaps(HORZRES), vres = dc->GetDeviceCaps(VERTRES);
        const int hsize = dc->GetDeviceCaps(HORZSIZE), vsize = dc->GetDeviceCaps(VERTSIZE);
        c = FrameEdgeToPixels(head.rclFrame.right, hres, hsize) -
            FrameEdgeToPixels(head.rclFrame.left, hres, hsize);
        d = FrameEdgeToPixels(head.rclFrame.bottom, vres, vsize) -
            FrameEdgeToPixels(head.rclFrame.top, vres, vsize);
    }
}

void MetaFile::PlayFitted(CDC* dc, const RECT& rect, double c, double d, HMETAFILE wmf, HENHMETAFILE emf) {
    const CRect dest = FitPictureRect(rect, c, d);
    if (!dest.IsRectNull()) {
        if (wmf) {
            // A 600 by 600 window mapped isotropically onto the destination keeps the picture's
            // aspect; the four old settings are put back afterwards.
            const int oldMode = dc->SetMapMode(MM_ISOTROPIC);
            const CSize oldWindowExt = dc->SetWindowExt(kWmfWindowExtent, kWmfWindowExtent);
            const CPoint oldOrigin = dc->SetViewportOrg(dest.left, dest.top);
            const CSize oldViewportExt = dc->SetViewportExt(dest.Width(), dest.Height());
            PlayWmfWithin(dc->m_hDC, wmf);
            dc->SetMapMode(oldMode);
            dc->SetWindowExt(oldWindowExt.cx, oldWindowExt.cy);
            dc->SetViewportOrg(oldOrigin.x, oldOrigin.y);
            dc->SetViewportExt(oldViewportExt.cx, oldViewportExt.cy);
        } else if (emf) {
            PlayEmfWithin(dc->m_hDC, emf, dest);
        }
    }
}

HMETAFILE MetaFile::LoadWmf(const CString& name) {
    if (!name.IsEmpty()) MetaFile::SetFileName(name);
    const CString file = GetFileName();
    if (!FileExists(file)) return nullptr;
    // The body copy is made once and reused on later loads; without it there is no handle.
    if (m_tempPath.IsEmpty()) {
        if (ReadPlaceableHeader(file, m_header)) SetTempName(LoadWmfViaTemp(file));
    }
    if (m_tempPath.IsEmpty()) return nullptr;
    // The caller owns the returned handle.
    return OpenPicture(GetMetaFileW, m_tempPath);
}

BOOL CloseOrDropPicture(MetaFile& picture, bool drawn) {
    const CString file = picture.GetFileName();
    const BOOL closed = picture.Close();
    const F_Stat st(file);
    // The file is kept only when drawing succeeded, the recording closed and something was
    // written; otherwise it is deleted so no empty or partial file passes for a finished picture.
    if (drawn && closed && !st.Failed() && st.GetSize() > 0) return TRUE;
    SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file);
    return FALSE;
}

namespace {

// A unique name for a copy of the placeable WMF `source` in the folder "WMF.tmp" of the temporary
// folder, put on the list deleted at unload; empty when there is no usable temporary folder.
CString WmfCopyTarget(const CString& source) {
    static volatile LONG serial = 0;
    const CString temp(GetTempFolderWS());
    if (!IsUsableFolder(temp)) return CString();
    const std::wstring folder = AddSeparator(temp.str(), L'\\') + L"WMF.tmp";
    CreateFolderTreeWS(folder);
    // Two drawings of one picture (two threads, two processes) must not write one copy.
    CString unique;
    // The process id and a counter shared by the process prefix the name: process 412's third copy
    // of "pic.wmf" is "412_3_pic.wmf".
    unique.Format(L"%lu_%ld_", GetCurrentProcessId(), InterlockedIncrement(&serial));
    const CString target = CString(folder) + L"\\" + unique + GetFileNamePart(source);
    // Folder and copy are both listed for deletion when the module unloads or the program ends.
    DeleteAtExit(CString(folder));
    DeleteAtExit(target);
    return target;
}

}  // namespace

CString CopyWmfBodyViaTemp(const CString& source, const BYTE* body, size_t size) {
    const CString target = WmfCopyTarget(source);
    // WriteFile takes a DWORD count, so larger bodies are refused rather than cut.
    if (target.IsEmpty() || size > MAXDWORD) return CString();
    UniqueFile out(
        CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return CString();
    DWORD put = 0;
    // A short write counts as failure and the partial copy is removed.
    const bool ok = WriteFile(out.get(), body, static_cast<DWORD>(size), &put, nullptr) && put == size;
    out.reset();
    if (!ok) {
        DeleteFileW(target);
        return CString();
    }
    return target;
}

CString LoadWmfViaTemp(const CString& source) {
    const CString target = WmfCopyTarget(source);
    if (target.IsEmpty()) return CString();

    FilePtr in = Open_File(source, L"rb", 10);
    if (!in) {
        DbgDumpText(L"Can't open rb  " + source.str());
        return CString();
    }
    FilePtr out = Open_File(target, L"wb", 10);
    if (!out) {
        DbgDumpText(L"Can't open wb  " + target.str());
        return CString();
    }
    // Streamed, so a large picture costs no memory of its size.
    std::vector<char> buf(64 * 1024);
    // The first 22 bytes, the placeable head, are not copied.
    bool ok = fseek(in.get(), static_cast<long>(kPlaceableSize), SEEK_SET) == 0;
    while (ok) {
        const size_t got = fread(buf.data(), 1, buf.size(), in.get());
        if (got == 0) break;
        ok = fwrite(buf.data(), 1, got, out.get()) == got;
    }
    // Closing is checked too, so a failed final write also removes the copy.
    ok = CloseWritten(out) && ok;
    if (!ok) {
        CFile::Remove(target);
        return CString();
    }
    return target;
}

// ---- MetaFileSE -----------------------------------------------------------------------------

namespace {
// An empty base stays empty, so no relative path is ever composed.
CString Beneath(const CString& base, const wchar_t* folder) { return base.IsEmpty() ? base : base + folder; }
}  // namespace

// Empty without a usable temporary folder, so that nothing is recorded in its place.
CString MetaFileSE::BaseFolder() {
    const CString temp = GetTempFolder();
    return temp.IsEmpty() ? CString() : temp + kSEFolder;
}
CString MetaFileSE::PictureFolder() { return Beneath(BaseFolder(), kSEPictures); }
CString MetaFileSE::CacheFolder() { return Beneath(BaseFolder(), kSECache); }
CString MetaFileSE::RecentFolder() { return Beneath(BaseFolder(), kSERecent); }

BOOL MetaFileSE::UniqueName(const CString& prefix) {
    static volatile LONG counter = 0;
    const LONG n = InterlockedIncrement(&counter);
    CString name;
    // Picture folder, prefix folder, the time as HHMMSS, '_', then the counter in at least three
    // digits, e.g. "mfse\142305_007"; SetFileName then adds ".emf" or ".wmf".
    name.Format(L"%s%s%03d", static_cast<LPCWSTR>(PictureFolder()),
                static_cast<LPCWSTR>((prefix.IsEmpty() ? CString(L"_") : prefix) + L"\\" +
                                     CString(FormatNow(L"%H%M%S")) + L"_"),
                static_cast<int>(n));
    MetaFile::SetFileName(name);
    return TRUE;
}

CDC* MetaFileSE::CreateRecording(CWnd* window, const RECT& rect, BOOL deleteAtUnload) {
    // Without a usable temporary folder there is nowhere of ours to record into.
    if (PictureFolder().IsEmpty()) return nullptr;
    // A name is made only once; later recordings on the same object reuse it.
    if (m_path.IsEmpty()) UniqueName(L"mfse");
    if (!window) window = AfxGetMainWnd();
    if (MetaFile::Create(window, rect, CString()) && deleteAtUnload) {
        // Only a recording that was actually created is listed for deletion at unload.
        static DelFileE unloadList;
        unloadList.Add(GetFileName());
    }
    // Null when Create failed, as m_created then stays 0.
    return MetaFile::GetRefDC();
}

BOOL ReadPlaceableHeader(const CString& path, PlaceableHeader& out) {
    std::memset(&out, 0, sizeof(out));
    FilePtr file = Open_File(path, L"rb", 10);
    if (!file) {
        DbgDumpText(L"Can't open rb  " + path.str());
        return FALSE;
    }
    PlaceableHeader head;
    std::memset(&head, 0, sizeof(head));
    // A file shorter than 22 bytes leaves the rest zero, so its key cannot match and out stays all
    // zeros; TRUE even then.
    fread(&head, 1, sizeof(head), file.get());
    file.reset();
    if (head.key == kPlaceableKey) out = head;
    return TRUE;
}
