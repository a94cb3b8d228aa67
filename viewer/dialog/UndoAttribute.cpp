#include "viewer/dialog/UndoAttribute.h"

UndoAttribute::~UndoAttribute() {
    if (IsMissing() || path.empty()) return;
    const DWORD now = GetFileAttributesW(path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && now != attributes) SetFileAttributesW(path.c_str(), attributes);
}
