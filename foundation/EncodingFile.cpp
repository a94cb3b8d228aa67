#include "foundation/EncodingFile.h"

#include "classlib/CFile.h"
#include "foundation/Encoding.h"
#include "foundation/FileWait.h"

namespace {

const UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;

BOOL HasContent(const wchar_t* path) {
    CFileStatus st;
    return path && CFile::GetStatus(path, st) && st.m_size != 0;
}

// Up to `size` bytes of the file's head into buf, which the caller zeroed; FALSE for a file
// whose status cannot be read, that is empty or that does not open at the first try.
BOOL ReadHead(const wchar_t* path, void* buf, UINT size) {
    if (!HasContent(path)) return FALSE;
    CFile file;
    if (!file.Open(path, kReadDenyWrite)) return FALSE;
    file.Read(buf, size);
    return TRUE;
}

// The code of the mark among the first three bytes; the UTF-32 marks are not told apart.
int MarkCode(const BYTE* b) {
    if (b[0] == 0xFF && b[1] == 0xFE) return kEncUtf16LE;
    if (b[0] == 0xFE && b[1] == 0xFF) return kEncUtf16BE;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kEncUtf8;
    return kEncUndecided;
}

}  // namespace

int DetectFileBom(const wchar_t* path) {
    BYTE b[3] = {};
    return ReadHead(path, b, sizeof(b)) ? MarkCode(b) : kEncUndecided;
}

BOOL HasUnicodeBom(const wchar_t* path) {
    if (!HasContent(path)) return FALSE;
    CFile file;
    if (!FileWait::OpenRead(path, file, kReadDenyWrite)) return FALSE;
    BYTE b[2] = {};
    if (file.Read(b, sizeof(b)) != sizeof(b)) return FALSE;
    return (b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF);
}

// One read serves both the mark and the declaration.
int DetectFileEncoding(const wchar_t* path) {
    char head[2050] = {};
    if (!ReadHead(path, head, 1024)) return kEncUndecided;
    if (int bom = MarkCode(reinterpret_cast<const BYTE*>(head))) return bom;
    return DetectXmlEncoding(SjisToWide(head));
}
