/*
 * Restores, on destruction, the attributes read at construction whenever the file's current ones
 * differ.
 */
#include "viewer/dialog/UndoAttribute.h"

UndoAttribute::~UndoAttribute() {
    if (IsMissing() || m_path.empty()) return;
    const DWORD now = GetFileAttributesW(m_path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && now != m_attributes)
        SetFileAttributesW(m_path.c_str(), m_attributes);
}
