// The main dialog's two ways to a picture: the clipboard's content recorded as the selected
// document's cache picture, and files dropped on the window.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "classlib/AppCore.h"
#include "classlib/CDC.h"
#include "classlib/Handles.h"
#include "foundation/FileStat.h"
#include "foundation/FileTimes.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/Split.h"
#include "foundation/StrUtil.h"
#include "services/journal/ExtLists.h"
#include "thumbext/document/DocKind.h"
#include "thumbext/document/TextToEmf.h"
#include "thumbext/picture/CachePath.h"
#include "thumbext/picture/MetaFile.h"
#include "thumbext/picture/PictureCheck.h"
#include "viewer/dialog/KalvoDlg.h"
#include "viewer/list/ListFile.h"
#include "viewer/dialog/PasteData.h"
#include "viewer/dialog/UndoAttribute.h"

namespace {

// Height to width in hundredths; 0 for a width of 0.
double HeightToWidth(LONG width, LONG height) {
    if (width == 0) return 0.0;
    return static_cast<double>(static_cast<long long>(height) * 100 / width) / 100;
}

// The clipboard's content that the paste takes, in the order it looks for it.
enum class Pasted { Nothing, Emf, Bitmap, Text };

}  // namespace

CString EmfHeaderText(const ENHMETAHEADER& h) {
    const RECTL& b = h.rclBounds;
    const RECTL& f = h.rclFrame;
    wchar_t text[512] = {};
    _snwprintf(
        text, 511,
        L"T=%5d\r\nL=%5d\r\nR=%5d\r\nB=%5d\r\n%f\r\n\r\nT=%5d\r\nL=%5d\r\nR=%5d\r\nB=%5d\r\n%f\r\n\r\n",
        static_cast<int>(b.top), static_cast<int>(b.left), static_cast<int>(b.right),
        static_cast<int>(b.bottom), HeightToWidth(b.right - b.left, b.bottom - b.top),
        static_cast<int>(f.top), static_cast<int>(f.left), static_cast<int>(f.right),
        static_cast<int>(f.bottom), HeightToWidth(f.right - f.left, f.bottom - f.top));
    return CString(text);
}

void CKalvoDlg::OnPasteClipboard() {
    UpdateData(TRUE);
    if (!HasSelection() || m_selectedPath.IsEmpty()) return;
    const CString document = m_selectedPath;
    const CString cache = MakeCacheEmfPath(document, 500);
    if (cache.IsEmpty()) return;
    {
        MetaFile old(MetaFile::kEmf);
        old.DrawInWindow(&m_preview, cache);
    }

    // A picture that a user made read-only, hidden or system is replaced all the same and keeps
    // those attributes.
    UndoAttribute keep(cache);
    CClientDC dc(&m_preview);
    CRect client;
    m_preview.GetClientRect(&client);

    if (::OpenClipboard(m_hWnd)) {
        Pasted what = Pasted::Nothing;
        UniqueEmf emf;
        ENHMETAHEADER header{};
        HBITMAP bitmap = nullptr;
        BITMAP info{};
        bool bitmapSized = false;
        std::wstring text;
        if (::IsClipboardFormatAvailable(CF_ENHMETAFILE)) {
            // Another program's picture, which the platform's player would trust: only a copy of
            // it that passed the picture check is played, and one that fails it leaves the old
            // picture as it is, as does one whose header cannot be read.
            emf = CheckedPastedPicture(static_cast<HENHMETAFILE>(::GetClipboardData(CF_ENHMETAFILE)));
            if (emf && ::GetEnhMetaFileHeader(emf.get(), sizeof header, &header) >= sizeof(ENHMETAHEADER))
                what = Pasted::Emf;
        } else if (::IsClipboardFormatAvailable(CF_BITMAP)) {
            bitmap = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP));
            if (bitmap) {
                what = Pasted::Bitmap;
                bitmapSized = ::GetObjectW(bitmap, sizeof info, &info) != 0;
            }
        } else if (::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
            if (HANDLE block = ::GetClipboardData(CF_UNICODETEXT)) {
                text = PastedText(block);
                what = Pasted::Text;
            }
        }

        // Nothing to take leaves the old picture as it is.
        if (what != Pasted::Nothing) {
            int width = client.Width(), height = client.Height();
            if (what == Pasted::Emf) {
                const SIZE size = PastedPictureSize(header.rclBounds, SIZE{width, height});
                width = size.cx;
                height = size.cy;
            } else if (what == Pasted::Bitmap && bitmapSized) {
                width = info.bmWidth;
                height = info.bmHeight;
            }
            CRect draw(0, 0, width, height);

            MetaFile recording(MetaFile::kEmf);
            const bool recorded = recording.Create(AfxGetMainWnd(), draw, cache) != FALSE;
            CDC* rec = recorded ? recording.GetRefDC() : nullptr;

            if (what == Pasted::Emf) {
                CRect area = client;
                dc.DrawText(EmfHeaderText(header), &area, DT_RIGHT);
                PlayEmfWithin(dc.GetSafeHdc(), emf.get(), draw);
                if (rec) PlayEmfWithin(rec->GetSafeHdc(), emf.get(), draw);
            } else if (what == Pasted::Bitmap) {
                const int bw = bitmapSized ? info.bmWidth : 10;
                const int bh = bitmapSized ? info.bmHeight : 10;
                CDC memory;
                if (memory.CreateCompatibleDC(&dc)) {
                    if (rec) rec->SetStretchBltMode(HALFTONE);
                    HBITMAP before = memory.SelectObject(bitmap);
                    dc.BitBlt(draw.left, draw.top, draw.Width(), draw.Height(), &memory, 0, 0, SRCCOPY);
                    if (rec)
                        rec->StretchBlt(draw.left, draw.top, draw.Width(), draw.Height(), &memory, 0, 0, bw,
                                        bh, SRCCOPY);
                    memory.SelectObject(before);
                }
            } else {
                const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
                CRect area = draw;
                dc.DrawText(text.c_str(), length, &area, 0);
                if (rec) {
                    CRect recArea = draw;
                    rec->DrawText(text.c_str(), length, &recArea, 0);
                }
            }
            if (recorded) recording.Close();
        }
        ::CloseClipboard();
    }
    // The picture carries the document's time, so that the text renderer and the extension,
    // which drop a picture older or newer than its document, keep it.
    if (FileExists(cache)) CopyModifiedTime(cache, document);
}

void CKalvoDlg::OnDropFiles(HDROP hDropInfo) {
    {
        // The drop block belongs to the receiver: it is released when the names are read.
        const CString listFile(GetSideFilePath());
        CStringArray dropped;
        {
            UniqueDrop drop(hDropInfo);
            const UINT count = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                const UINT length = ::DragQueryFileW(hDropInfo, i, nullptr, 0);
                std::vector<wchar_t> name(length + 1, L'\0');
                ::DragQueryFileW(hDropInfo, i, name.data(), length + 1);
                dropped.Add(CString(name.data()));
            }
        }

        for (const CString& name : dropped) {
            // Folders get no picture but join the list.
            if (GetPathAttributes(name) & FILE_ATTRIBUTE_DIRECTORY) continue;
            if (IsTextKind(name)) RenderTextDocumentEmf(name, MakeCacheEmfPath(name, 500), FALSE);
            // The list file itself: its entries join as they are; the list is filled once below.
            if (EqualsNoCase(name.str(), listFile.str())) ReadDocumentList(listFile, m_docPaths);
        }

        SortStringsCounted(dropped);
        CStringArray paths;
        paths.Copy(dropped);
        paths.Append(m_docPaths);
        RemoveDuplicatesCounted(paths);
        m_docPaths.Copy(paths);
        FillList();
        WriteDocumentList(listFile, m_docPaths);

        if (dropped.GetSize() == 1) {
            m_selectedIndex = 0;
            m_selectedPath = dropped[0];
            m_list.SetCurSel(0);
            UpdateData(FALSE);
            RepaintPreview();
        } else if (HasSelection()) {
            // The list moved under the selection: it follows its document.
            m_selectedIndex = -1;
            for (int i = 0; i < m_docPaths.GetSize(); ++i)
                if (m_docPaths[i] == m_selectedPath) {
                    m_selectedIndex = i;
                    break;
                }
            m_list.SetCurSel(m_selectedIndex);
        }
        UpdateRegisterButton();
    }
    Default();
}
