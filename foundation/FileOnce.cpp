/*
 * Opens a disk file in one try with full sharing and reads it in bounded pieces; ReadFileOnce
 * joins the two, sizing the buffer from the file size capped at the limit, then trimming it to the
 * bytes actually read.
 */
#include "foundation/FileOnce.h"

#include <algorithm>
#include <new>

UniqueFile OpenFileOnce(const wchar_t* path) {
    if (!path || !*path) return UniqueFile();
    UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return UniqueFile();
    return file;
}

size_t ReadFileUpTo(HANDLE file, BYTE* into, size_t count) {
    size_t got = 0;
    while (got < count) {
        // Each ReadFile asks for at most 1 MiB, which keeps the DWORD cast exact for any count; a
        // 3.5 MiB request takes four calls.
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(count - got, size_t{1} << 20));
        DWORD n = 0;
        if (!ReadFile(file, into + got, ask, &n, nullptr) || n == 0) break;
        got += n;
    }
    return got;
}

BOOL ReadFileOnce(const wchar_t* path, size_t limit, std::vector<BYTE>& bytes, bool* whole) {
    bytes.clear();
    if (whole) *whole = false;
    UniqueFile file = OpenFileOnce(path);
    if (!file) return FALSE;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return FALSE;
    const size_t want = static_cast<size_t>(std::min<unsigned long long>(size.QuadPart, limit));
    try {
        bytes.reserve(want + 4);  // room for the terminator a text decoder appends
        bytes.resize(want);
    } catch (const std::exception&) {
        bytes.clear();
        return FALSE;
    }
    const size_t got = ReadFileUpTo(file.get(), bytes.data(), want);
    bytes.resize(got);
    // Whole only when the size seen at open is no more than what was read: a 10-byte file with a
    // limit of 4 gives whole false.
    if (whole) *whole = static_cast<unsigned long long>(size.QuadPart) <= got;
    return TRUE;
}
