// The extension's additions to the settings services: the three-value setting type (Point3,
// kept by Profile::ReadPoint3/WritePoint3/ReadPoint3F/WritePoint3F and by
// RegAccess::GetPoint3/PutPoint3), the typed texts of rectangles and points, and a reader of one
// integer of the product store on a store object of its own.
#pragma once

#include <windows.h>

#include <string>

#include "classlib/CString.h"
#include "services/registry/Point3.h"
#include "services/registry/RegAccess.h"

// An integer of the product store ("Velmora"): a store is built for this one read and ended at
// once, so the value comes from the process's value cache when it holds the key, else from the
// settings file.
// A value read before is given again without a store while the file holds the same text for it.
int ReadProductInt(LPCWSTR section, LPCWSTR key, int def);

// For keeping results of store reads: the registry's override of the settings folder, the
// product file's path (found through a store), and a key's text as the file holds it (a mark
// of its own for a missing key), read without a store.
std::wstring ProductFolderOverride();
CString ProductFileName();
std::wstring RawProductValue(const CString& ini, LPCWSTR section, LPCWSTR key);
// The file's size and time when its last write is more than two seconds old, or that there is
// no such file (a fresh account has none until a setting is written); unsettled (equal to
// nothing) otherwise, also when the file cannot be looked at. An equal settled stamp means the
// file was not written since.
struct ProductFileStamp {
    unsigned long long size = 0, written = 0;
    bool settled = false, missing = false;
    bool SameAs(const ProductFileStamp& o) const {
        return settled && o.settled && missing == o.missing && size == o.size && written == o.written;
    }
};
ProductFileStamp SettledStamp(const CString& ini);
// Whether what was read of the product file ini, with `kept` its stamp then, still holds: the
// file was not written since, or sameText() finds the text it was read from unchanged. Then
// `kept` becomes the file's settled look of now (taken before that read), so that a write that
// changed nothing of it (a store's own stamp, another key) is read past once.
template <typename SameText>
bool StillHolds(ProductFileStamp& kept, const CString& ini, SameText sameText) {
    const ProductFileStamp now = SettledStamp(ini);
    if (kept.SameAs(now)) return true;
    if (!sameText()) return false;
    if (now.settled) kept = now;
    return true;
}

// While one lives on a thread, ProductFolderOverride asks the registry once and SettledStamp
// looks at a file once for everything that thread reads: one thumbnail reads several settings,
// and a change in the middle of it is seen by the next. Scopes may nest; the outermost counts.
class SettingsLookScope {
public:
    SettingsLookScope();
    ~SettingsLookScope();
    SettingsLookScope(const SettingsLookScope&) = delete;
    SettingsLookScope& operator=(const SettingsLookScope&) = delete;

private:
    bool m_outer;
};
