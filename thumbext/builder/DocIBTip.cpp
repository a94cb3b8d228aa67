// The info tip of a document: a content report when there is one, else the general lines.
#include "thumbext/builder/DocIB.h"

#include <cwctype>

#include "foundation/FileStat.h"
#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "thumbext/infotip/InfoReports.h"
#include "thumbext/picture/ExtSettings.h"

namespace {

const wchar_t kLineEnd[] = L"\u3000 \r\n";

// The run time's iswspace decides, but U+3000 ends every report line and is trimmed whatever
// the run time says of it.
void TrimTipEnd(CString& text) {
    int end = text.GetLength();
    while (end > 0) {
        const wchar_t c = text[end - 1];
        if (c != L'\u3000' && !std::iswspace(c)) break;
        --end;
    }
    if (end < text.GetLength()) text = text.Left(end);
}

// Name, type, the three times, size and folder, each line with its line end.
CString GeneralLines(const CString& path) {
    const F_Stat status(path);
    CString text;
    text += GetFileNamePart(path) + kLineEnd;
    text += L"種類： " + GetShellTypeName(path) + kLineEnd;
    text += L"作成日時： " + FileTimeText(status, status.GetCTime()) + kLineEnd;
    text += L"更新日時： " + FileTimeText(status, status.GetMTime()) + kLineEnd;
    text += L"アクセス日時： " + FileTimeText(status, status.GetATime()) + kLineEnd;
    text += L"サイズ： " + FileSizeText(status) + kLineEnd;
    text += L"場所： " + GetFolderPart(path) + kLineEnd;
    return text;
}

}  // namespace

CString DocIB::GetInfoTipText() {
    const CString path = m_path;
    if (!FileExistsWS(path)) return CString(kMissingFileTip);
    SettingsLookScope looks;
    const CString ext = GetExtensionLower(path);

    // The TGA and STL reports take the place of any text report, so a text report of those is
    // never made.
    CString text;
    if (ext == L"tga") {
        text = ReportTgaImage(path);
    } else if (ext == L"stl") {
        text = ReportStlModel(path);
    } else {
        const F_Stat status(path);
        const long long size = status.Failed() ? 0 : status.GetSize();
        if (size > 0 && size <= kTipTextReportLimit) text = ReportIfTextFile(path);
    }
    TrimTipEnd(text);

    if (text.IsEmpty()) {
        text = GeneralLines(path);
        TrimTipEnd(text);
    }
    // A file that went away while the text was made: its report or lines would be half empty.
    if (!FileExistsWS(path)) return CString(kMissingFileTip);
    return text;
}
