// The texts of the three-value settings, and the registry access that keeps them.
#include "services/registry/Point3.h"

#include <cwchar>

#include "classlib/CArray.h"
#include "foundation/Escape.h"
#include "services/registry/RegAccess.h"
#include "services/registry/TypedText.h"

namespace {

// Every blank ends one item, so two blanks in a row give an empty item (read as 0).
Point3 FromBlankList(LPCWSTR text) {
    CStringArray items;
    SplitBlankList(text, items);
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = i < items.GetSize() ? wcstod(items[i], nullptr) : 0.0;
    return Point3{v[0], v[1], v[2]};
}

}  // namespace

CString Point3ToText(const Point3& p) {
    CString s;
    s.Format(L"%.20g %.20g %.20g", p.x, p.y, p.z);
    return QuoteIfBlank(s);
}

CString Point3ToPlainText(const Point3& p) {
    CString s;
    s.Format(L"%f %f %f", p.x, p.y, p.z);
    return s;
}

Point3 ParsePoint3(LPCWSTR text) { return FromBlankList(StripQuotes(text)); }

Point3 ParsePoint3Plain(LPCWSTR text) { return FromBlankList(text); }

// The typed form only, under name + "_P_3_".
Point3 RegAccess::GetPoint3(HKEY root, LPCWSTR subkey, LPCWSTR name, const Point3& def) {
    if (!subkey || !name) return def;
    return ParsePoint3(GetStr(root, subkey, CString(name) + L"_P_3_", Point3ToText(def)));
}

BOOL RegAccess::PutPoint3(HKEY root, LPCWSTR subkey, LPCWSTR name, const Point3& value) {
    if (!subkey || !name) return FALSE;
    return PutStr(root, subkey, CString(name) + L"_P_3_", Point3ToText(value));
}
