/*
 * Builds the shell's folder browser and the platform's open and save dialogs on a shared base that
 * holds the owner, the start folder, the title and the shell allocator. BrowseFolder::DoModal
 * trims the start folder with BrowseStartFolder and passes the object through lParam, so
 * SelectStart can preselect either the parsed shell item m_startItem or the path text; it then
 * turns the chosen item back into a path. BrowseFile::DoModal prepares the name with
 * OpenDialogFileName and converts the filter with DialogFilter. It then runs the open or save
 * dialog on one large buffer and splits the answer into m_paths with ParseFileAnswer. The shell
 * item exists only after SetStartFolder, which must come before DoModal to take effect, and it is
 * owned by the object and freed through m_malloc.
 */
#include "services/runner/Browse.h"

#include <commdlg.h>
#include <io.h>

#include "classlib/CFile.h"
#include "classlib/CWnd.h"
#include "foundation/Folders.h"

namespace {

// The text before the last '\' (else the last '/'); false when it has neither.
bool CutAtLastSeparator(CString& text) {
    int cut = text.ReverseFind(L'\\');
    if (cut < 0) cut = text.ReverseFind(L'/');
    if (cut < 0) return false;
    text = text.Left(cut);
    return true;
}

// The API returns 0 on failure and the needed size, which is at least MAX_PATH, when the buffer is
// too small, so both cases give the empty text.
CString FolderFrom(UINT(WINAPI* get)(LPWSTR, UINT)) {
    wchar_t buf[MAX_PATH + 1] = {};
    const UINT n = get(buf, MAX_PATH);
    return n > 0 && n < MAX_PATH ? CString(buf) : CString();
}

// GetCurrentDirectoryW takes its arguments in the other order; this adapts it to the signature
// FolderFrom calls.
UINT WINAPI CurrentFolder(LPWSTR buf, UINT size) { return GetCurrentDirectoryW(size, buf); }

}  // namespace

CString FindStartFolder(const CString& text, const std::function<bool(const CString&)>& parses) {
    if (text.IsEmpty()) return CString();
    if (parses(text)) return text;
    CString parent = text;
    // Each round removes at least the separator it cuts at, so the text's length bounds the
    // rounds. For example, "C:\a\b.txt" is refused, "C:\a" is tried next and returned if accepted.
    for (int round = 0; round < text.GetLength(); ++round) {
        if (!CutAtLastSeparator(parent)) break;
        // A cut at index 0 ("\x") leaves the empty text, which is never offered to parses; the
        // next cut then fails and ends the loop.
        if (!parent.IsEmpty() && parses(parent)) return parent;
    }
    return CString();
}

CString BrowseStartFolder(const CString& startFolder, UINT& flags) {
    CString folder = startFolder;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == L'\\')
        folder = folder.Left(folder.GetLength() - 1);
    // A path that is not an existing folder, such as a file's, makes the browser list files too so
    // that it can be shown.
    if (!folder.IsEmpty() && !IsFolder(folder)) flags |= BIF_BROWSEINCLUDEFILES;
    return folder;
}

CString OpenDialogFileName(const CString& name) {
    // A server path is asked with the run time's access test, anything else with a status call.
    const bool exists =
        name.GetLength() >= 2 && name[0] == L'\\' && name[1] == L'\\' ? _waccess(name, 0) == 0 : [&] {
            CFileStatus st;
            return !name.IsEmpty() && CFile::GetStatus(name, st) != FALSE;
        }();
    // A missing "D:\x\a.txt" gives "a.txt", and a missing "a.txt" gives the empty text.
    if (exists) return name;
    int cut = name.ReverseFind(L'\\');
    if (cut < 0) cut = name.ReverseFind(L'/');
    return cut < 0 ? CString() : name.Mid(cut + 1);
}

// "A|*.a" becomes "A\0*.a" plus two NULs. "A|*.a||" already ends with two NULs and gets none. The
// empty filter becomes two NULs.
std::wstring DialogFilter(const CString& filter) {
    std::wstring out = filter.str();
    for (wchar_t& c : out)
        if (c == L'|') c = L'\0';
    // The list ends with an empty entry: two NULs after the last pattern.
    while (out.size() < 2 || out[out.size() - 1] != L'\0' || out[out.size() - 2] != L'\0') out += L'\0';
    return out;
}

void ParseFileAnswer(const wchar_t* buffer, size_t size, BOOL multiple, CStringArray& out) {
    out.RemoveAll();
    std::vector<CString> parts;
    size_t i = 0;
    // An empty entry (the double NUL) or the buffer's end stops the split, so every part is
    // non-empty and parts[0] can be indexed at its last character.
    while (i < size && buffer[i]) {
        size_t end = i;
        while (end < size && buffer[end]) ++end;
        parts.emplace_back(CString(buffer + i, static_cast<int>(end - i)));
        if (!multiple) break;
        i = end + 1;
    }
    // In multi mode a single chosen file comes back as one full path, and that path is kept as it
    // is.
    if (parts.size() <= 1) {
        for (const CString& p : parts) out.Add(p);
        return;
    }
    CString folder = parts[0];
    // "C:\d\0a\0b\0\0" gives "C:\d\a" and "C:\d\b"; a root such as "C:\" already ends with '\' and
    // gets no second one.
    if (folder[folder.GetLength() - 1] != L'\\') folder += L"\\";
    for (size_t n = 1; n < parts.size(); ++n) out.Add(folder + parts[n]);
}

// ---- BrowseFF ------------------------------------------------------------------------------

BrowseFF::BrowseFF(CWnd* owner, const CString& startFolder) : m_owner(owner), m_startFolder(startFolder) {
    // The frees below test m_malloc, so they are skipped when no allocator was obtained.
    SHGetMalloc(m_malloc.GetAddressOf());
}

BrowseFF::~BrowseFF() {
    if (m_startItem && m_malloc) m_malloc->Free(m_startItem);
}

HWND BrowseFF::OwnerWindow() const { return m_owner ? m_owner->GetSafeHwnd() : nullptr; }

BOOL BrowseFF::SetOwner(CWnd* owner) {
    m_owner = owner;
    return TRUE;
}

BOOL BrowseFF::SetStartFolder(const CString& text) {
    m_startFolder = text;
    // The previous item is freed before the new parse, so the object owns at most one item at a
    // time.
    if (m_startItem && m_malloc) m_malloc->Free(m_startItem);
    m_startItem = nullptr;
    ComPtr<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(desktop.GetAddressOf()))) return TRUE;
    // The lambda stores the item on the first success, and FindStartFolder stops there, so only
    // one item is stored.
    const CString found = FindStartFolder(text, [&](const CString& candidate) {
        wchar_t buf[MAX_PATH] = {};
        // ParseDisplayName takes a writable string, so the candidate is copied and cut to MAX_PATH
        // - 1 characters.
        lstrcpynW(buf, candidate, MAX_PATH);
        PIDLIST_RELATIVE item = nullptr;
        if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, buf, nullptr, &item, nullptr)) || !item)
            return false;
        // The parse is relative to the desktop, whose relative lists are absolute ones, hence the
        // cast.
        m_startItem = reinterpret_cast<PIDLIST_ABSOLUTE>(item);
        return true;
    });
    // When nothing parses, m_startFolder keeps the text as given and SelectStart falls back to it.
    if (!found.IsEmpty()) m_startFolder = found;
    return TRUE;
}

BOOL BrowseFF::SetStartWindowsFolder() {
    m_startFolder = FolderFrom(&GetWindowsDirectoryW);
    return TRUE;
}

BOOL BrowseFF::SetStartSystemFolder() {
    m_startFolder = FolderFrom(&GetSystemDirectoryW);
    return TRUE;
}

BOOL BrowseFF::SetStartCurrentFolder() {
    m_startFolder = FolderFrom(&CurrentFolder);
    return TRUE;
}

BOOL BrowseFF::SetTitle(const CString& title) {
    m_title = title;
    return TRUE;
}

CString BrowseFF::GetStartFolder() { return m_startFolder; }

CString BrowseFF::GetTitle() { return m_title; }

// ---- BrowseFolder --------------------------------------------------------------------------

BrowseFolder::BrowseFolder(CWnd* owner, const CString& startFolder) : BrowseFF(owner, startFolder) {
    m_title = L"フォルダを選択してください";
    m_info.hwndOwner = OwnerWindow();
    m_info.ulFlags = BIF_NEWDIALOGSTYLE;
    // lParam carries this, so the static callback reaches the object while DoModal is running.
    m_info.lpfn = &BrowseFolder::SelectStart;
    m_info.lParam = reinterpret_cast<LPARAM>(this);
}

BrowseFolder::~BrowseFolder() = default;

int CALLBACK BrowseFolder::SelectStart(HWND window, UINT message, LPARAM, LPARAM data) {
    // With wParam FALSE, lParam is an item ID list; with TRUE, it is a path string.
    if (message != BFFM_INITIALIZED) return 0;
    auto* self = reinterpret_cast<BrowseFolder*>(data);
    if (self->m_startItem)
        SendMessageW(window, BFFM_SETSELECTIONW, FALSE, reinterpret_cast<LPARAM>(self->m_startItem));
    else
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(self->m_startFolder.GetString()));
    return 1;
}

BOOL BrowseFolder::DoModal() {
    UINT flags = m_info.ulFlags;
    // An added BIF_BROWSEINCLUDEFILES stays in m_info.ulFlags for later calls and for GetFlags.
    m_startFolder = BrowseStartFolder(m_startFolder, flags);
    m_info.ulFlags = flags;
    if (!m_info.hwndOwner) m_info.hwndOwner = OwnerWindow();
    // When the dialog is cancelled, or the chosen item has no file system path, m_folder keeps the
    // start folder.
    m_folder = m_startFolder;
    m_info.lpszTitle = m_title;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&m_info);
    if (!chosen) return FALSE;
    wchar_t path[MAX_PATH + 1] = {};
    if (SHGetPathFromIDListW(chosen, path)) m_folder = path;
    if (m_malloc) m_malloc->Free(chosen);
    return TRUE;
}

CString BrowseFolder::GetResult() { return m_folder; }

BOOL BrowseFolder::SetFlags(UINT flags) {
    m_info.ulFlags = flags;
    return TRUE;
}

UINT BrowseFolder::GetFlags() { return m_info.ulFlags; }

CString BrowseFolder::GetFolder() { return m_folder; }

// ---- BrowseFile ----------------------------------------------------------------------------

BrowseFile::BrowseFile(CWnd* owner, const CString& startFolder) : BrowseFF(owner, startFolder) {
    m_title = L"ファイルを選択してください";
    m_open = TRUE;
}

BrowseFile::~BrowseFile() = default;

BOOL BrowseFile::DoModal() {
    // Cleared first, so after a cancel GetCount is 0 and GetResult is empty.
    m_paths.RemoveAll();
    if (m_open) m_fileName = OpenDialogFileName(m_fileName);

    const bool multiple = (m_flags & OFN_ALLOWMULTISELECT) != 0;
    // A large buffer in both modes, so that a long path is never cut off.
    m_multiBuffer.assign(kMultiBufferChars, L'\0');
    lstrcpynW(m_multiBuffer.data(), m_fileName, static_cast<int>(kMultiBufferChars));
    // Kept local until the dialog returns, because ofn points into it.
    const std::wstring filter = DialogFilter(m_filter);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = OwnerWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = m_multiBuffer.data();
    ofn.nMaxFile = static_cast<DWORD>(kMultiBufferChars);
    ofn.lpstrInitialDir = m_startFolder.IsEmpty() ? nullptr : m_startFolder.GetString();
    ofn.lpstrTitle = m_title.IsEmpty() ? nullptr : m_title.GetString();
    ofn.lpstrDefExt = m_defaultExt;
    // OFN_EXPLORER gives the NUL-separated multi-select answer that ParseFileAnswer expects.
    ofn.Flags = static_cast<DWORD>(m_flags) | OFN_EXPLORER | OFN_ENABLESIZING;
    const BOOL ok = m_open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    if (!ok) return FALSE;
    ParseFileAnswer(m_multiBuffer.data(), m_multiBuffer.size(), multiple, m_paths);
    return TRUE;
}

CString BrowseFile::GetResult() { return GetPath(0); }

BOOL BrowseFile::SetFilter(const CString& filter) {
    m_filter = filter;
    return TRUE;
}

BOOL BrowseFile::SetFlags(int flags) {
    m_flags = flags;
    return TRUE;
}

BOOL BrowseFile::SetSaveMode() {
    m_open = FALSE;
    // SetOpenMode does not restore the open title.
    m_title = L"ファイル名を指定してください";
    return TRUE;
}

BOOL BrowseFile::SetOpenMode() {
    m_open = TRUE;
    return TRUE;
}

BOOL BrowseFile::SetFileName(const CString& name) {
    m_fileName = name;
    return TRUE;
}

int BrowseFile::GetFlags() { return m_flags; }

INT_PTR BrowseFile::GetCount() { return m_paths.GetSize(); }

CString BrowseFile::GetPath(INT_PTR index) {
    if (index < 0 || index >= m_paths.GetSize()) return CString();
    return m_paths[index];
}
