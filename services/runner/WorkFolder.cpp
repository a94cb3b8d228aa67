/*
 * Builds the work folders under the temp folder's fixed work subfolder: one per program, a dated
 * folder below it, and named subfolders with a dated level of their own. Each getter creates its
 * tree before returning it. The program name is computed once per process and reused by every
 * later call.
 */
#include "services/runner/WorkFolder.h"

#include <shlobj.h>

#include <cstdio>

#include "foundation/Folders.h"
#include "foundation/NumText.h"
#include "foundation/Paths.h"
#include "services/report/DbgDump.h"
#include "services/about/FVersion.h"

namespace {

const wchar_t kWorkWord[] = L"Velmora.tmp";

// Year, month and day as digits without separators, so the folder names sort by date.
std::wstring Today() { return FormatNow(L"%Y%m%d"); }

std::wstring WithSeparator(const std::wstring& path) { return AddSeparator(path, L'\\'); }

// The text before the last '.', the whole text when it has none.
std::wstring BeforeLastDot(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

}  // namespace

std::wstring GetProgramPathWS() {
    static const bool noted = [] {
        fputws(L"::get_arv() ... empty\n", stderr);
        fflush(stderr);
        return true;
    }();
    (void)noted;
    return GetModuleFilePath(nullptr);
}

std::wstring GetProgramName() {
    // Computed once per process: the version resource's original file name, else the module file's
    // name.
    static const std::wstring name = [] {
        const std::wstring path = GetProgramPathWS();
        std::wstring original = FVersion(path).OriginalFilename();
        return original.empty() ? GetFileNamePartWS(path) : original;
    }();
    return name;
}

std::wstring GetTempWorkFolder() {
    const std::wstring folder = WithSeparator(WithSeparator(GetTempFolderWS()) + kWorkWord);
    CreateFolderTreeWS(folder);
    return folder;
}

std::wstring GetWorkFolderPath() {
    const std::wstring program = GetProgramName();
    // "Tool.exe" gives "Tool"; an empty program name gives today's digits instead.
    const std::wstring leaf = program.empty() ? Today() : BeforeLastDot(program);
    const std::wstring folder = WithSeparator(WithSeparator(GetTempFolderWS()) + kWorkWord + L"\\" + leaf);
    // Falls back when the tree cannot be created or does not exist afterwards.
    if (CreateFolderTreeWS(folder) && FolderExistsWS(folder.c_str())) return folder;
    // The fallback under the shared documents folder is only returned and dumped here, not
    // created.
    const std::wstring fallback =
        WithSeparator(WithSeparator(GetShellFolder(CSIDL_COMMON_DOCUMENTS)) + L"Temp\\Temp\\" + kWorkWord +
                      L"\\" + GetBaseNameWS(GetProgramPathWS()));
    DbgDumpText(fallback);
    return fallback;
}

std::wstring GetDatedWorkFolder() {
    const std::wstring work = GetWorkFolderPath();
    const std::wstring dated = WithSeparator(work + Today());
    // When the dated folder cannot be made, the undated work folder is returned, still ending with
    // '\'.
    if (CreateFolderTreeWS(dated) && FolderExistsWS(dated.c_str())) return dated;
    return work;
}

std::wstring GetWorkSubFolder(const wchar_t* name) {
    const std::wstring folder = GetTempWorkFolder() + (name ? name : L"");
    CreateFolderTreeWS(folder);
    // Unlike the other getters, the result has no trailing separator.
    return RemoveSeparator(folder);
}

std::wstring GetDatedSubFolder(const wchar_t* name) {
    // For "cmd_bat" this is the temp work folder's "cmd_bat" subfolder and then the day, with no
    // trailing separator.
    const std::wstring folder = WithSeparator(GetWorkSubFolder(name)) + Today();
    CreateFolderTreeWS(folder);
    return folder;
}
