// Point3: a setting of three floating values (a position or a size in space), kept by the
// settings stores and the registry access like the rectangles and points: a typed form under
// the key + "_P_3_" ("%.20g %.20g %.20g", in double quotes) and, in the stores, a plain form
// under the key itself ("%f %f %f").
#pragma once

#include <windows.h>

#include "classlib/CString.h"

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline bool operator==(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const Point3& a, const Point3& b) { return !(a == b); }

// The typed form: "\"x y z\"" with every digit ("%.20g"), so that it reads back exactly.
CString Point3ToText(const Point3& p);
// The plain form: "%f %f %f" (six decimals), not quoted.
CString Point3ToPlainText(const Point3& p);
// One pair of enclosing quotes removed, then split at every blank (two blanks in a row give an
// empty item, which reads as 0); the first three items as decimal numbers, missing ones 0.
Point3 ParsePoint3(LPCWSTR text);
// The same without removing quotes: a quoted text's first value reads as 0.
Point3 ParsePoint3Plain(LPCWSTR text);
