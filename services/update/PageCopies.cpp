/*
 * Keeps earlier page copies under numbered names in the copy's own folder. NumberedName builds the
 * name for one number, NextNumberedName probes 000 upward for the first unused one, and
 * PruneNumberedCopies deletes the oldest existing numbered copies by last-write time.
 * RotatePreviousCopy combines them: it moves the current file to the first free number and, when
 * all 1000 are in use, prunes to 900 and probes again.
 */
#include "services/update/PageCopies.h"

#include <algorithm>
#include <vector>

#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "foundation/StrUtil.h"

namespace {

// Numbers 000 to 999, three digits from the "%03d" format below.
const int kNumbers = 1000;
// Pruning frees this many names at once, so it runs once per hundred starts, not at every one.
const int kPruneTo = kNumbers - 100;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring NumberedName(const std::wstring& path, int n) {
    const std::wstring folder = GetFolderPartWS(path);
    const std::wstring name = GetFileNamePartWS(path);
    const std::wstring ext = GetExtensionWS(name);
    wchar_t number[8] = {};
    swprintf(number, 8, L"%03d", n);
    std::wstring out = (folder == L"\\" && name == path ? std::wstring() : folder + L"\\") +
                       GetBaseNameWS(name) + L"." + number;
    if (!ext.empty()) out += L"." + ext;
    return out;
}

}  // namespace

std::wstring NextNumberedName(const std::wstring& path, BOOL always) {
    if (!always && !Exists(path)) return path;
    for (int n = 0; n < kNumbers; ++n) {
        std::wstring candidate = NumberedName(path, n);
        if (!Exists(candidate)) return candidate;
    }
    // Returning the path itself is the "all taken" signal that RotatePreviousCopy tests.
    return path;
}

int PruneNumberedCopies(const std::wstring& path, int keep) {
    struct Copy {
        std::wstring path;
        FILETIME written;
    };
    std::vector<Copy> copies;
    for (int n = 0; n < kNumbers; ++n) {
        std::wstring name = NumberedName(path, n);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            copies.push_back({std::move(name), data.ftLastWriteTime});
    }
    // Nothing to delete when at most keep copies exist, including when none do.
    if (static_cast<int>(copies.size()) <= keep) return 0;
    // Oldest first; equal times keep the numbers' order.
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return CompareFileTime(&a.written, &b.written) < 0;
    });
    int deleted = 0;
    // Written as i + keep < size so that no unsigned subtraction wraps; with 1000 copies and keep
    // 900, i runs 0 to 99 over the hundred oldest.
    for (size_t i = 0; i + keep < copies.size(); ++i) {
        // A read-only copy would refuse DeleteFileW, so its attributes are cleared first; a copy
        // that still cannot be deleted is not counted.
        SetFileAttributesW(copies[i].path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(copies[i].path.c_str())) ++deleted;
    }
    return deleted;
}

BOOL RotatePreviousCopy(const std::wstring& path) {
    if (!Exists(path)) return FALSE;
    std::wstring target = NextNumberedName(path, TRUE);
    if (target == path) {
        PruneNumberedCopies(path, kPruneTo);
        target = NextNumberedName(path, TRUE);
        if (target == path) return FALSE;
    }
    const std::wstring folder = GetFolderPartWS(target);
    if (!FolderExistsWS(folder.c_str()) && !CreateFolderTreeWS(folder)) return FALSE;
    if (MoveFileExW(path.c_str(), target.c_str(), 0)) return TRUE;
    if (CopyFileW(path.c_str(), target.c_str(), TRUE)) DeleteFileW(path.c_str());
    return FALSE;
}
