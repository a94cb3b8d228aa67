/*
 * Writes the class registration through WriteServerClass: a null path becomes an empty one, and a
 * failed write or any exception gives SELFREG_E_CLASS.
 */
#include <olectl.h>

#include "services/registry/ServerClass.h"
#include "thumbext/server/Exports.h"

HRESULT RegisterParvelleClass(HKEY root, const wchar_t* dllPath) {
    try {
        return WriteServerClass(root, L"", dllPath ? dllPath : L"", false) ? S_OK : SELFREG_E_CLASS;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}
