// The settings store's three-value settings: the typed form under key + "_P_3_" and the plain
// form under the key, read and written through the store's own string operations.
#include "services/registry/Point3.h"
#include "services/settings/Profile.h"

namespace {

CString Typed(LPCWSTR key) { return CString(key) + L"_P_3_"; }

}  // namespace

Point3 Profile::ReadPoint3(LPCWSTR section, LPCWSTR key, const Point3& def) {
    // A null key must not turn into a key named by the suffix alone.
    if (!section || !key) return def;
    // Read for its side effects only (cache, write-back); the plain form answers.
    ReadStr(section, Typed(key), Point3ToText(def));
    return ReadPoint3F(section, key, def);
}

BOOL Profile::WritePoint3(LPCWSTR section, LPCWSTR key, const Point3& value) {
    if (!section || !key) return FALSE;
    WriteStr(section, Typed(key), Point3ToText(value));
    return WritePoint3F(section, key, value);
}

Point3 Profile::ReadPoint3F(LPCWSTR section, LPCWSTR key, const Point3& def) {
    if (!section || !key) return def;
    return ParsePoint3Plain(ReadStr(section, key, Point3ToPlainText(def)));
}

BOOL Profile::WritePoint3F(LPCWSTR section, LPCWSTR key, const Point3& value) {
    if (!section || !key) return FALSE;
    return WriteStr(section, key, Point3ToPlainText(value));
}
