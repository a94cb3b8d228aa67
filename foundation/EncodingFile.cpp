#include "foundation/EncodingFile.h"

#include <vector>

#include "classlib/CFile.h"
#include "foundation/Encoding.h"
#include "foundation/FileWait.h"

namespace {

const UINT kReadDenyWrite = CFile::modeRead | CFile::shareDenyWrite;

BOOL HasContent(const wchar_t* path) {
    CFileStatus st;
    return path && CFile::GetStatus(path, st) && st.m_size != 0;
}

}  // namespace

int DetectFileBom(const wchar_t* path) {
    if (!HasContent(path)) return 0;
    CFile file;
    if (!file.Open(path, kReadDenyWrite)) return 0;
    BYTE b[3] = {};
    file.Read(b, sizeof(b));
    if (b[0] == 0xFF && b[1] == 0xFE) return kEncUtf16LE;
    if (b[0] == 0xFE && b[1] == 0xFF) return kEncUtf16BE;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return kEncUtf8;
    return 0;
}

BOOL HasUnicodeBom(const wchar_t* path) {
    if (!HasContent(path)) return FALSE;
    CFile file;
    if (!FileWait::OpenRead(path, file, kReadDenyWrite)) return FALSE;
    BYTE b[2] = {};
    if (file.Read(b, sizeof(b)) != sizeof(b)) return FALSE;
    return (b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF);
}

int DetectFileEncoding(const wchar_t* path) {
    int bom = DetectFileBom(path);
    if (bom) return bom;
    if (!HasContent(path)) return 0;
    CFile file;
    if (!file.Open(path, kReadDenyWrite)) return 0;
    std::vector<char> head(2050, 0);
    file.Read(head.data(), 1024);
    return DetectXmlEncoding(SjisToWide(head.data()));
}
