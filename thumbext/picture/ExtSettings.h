// The extension's additions to the settings services: the three-value setting type (Point3,
// kept by Profile::ReadPoint3/WritePoint3/ReadPoint3F/WritePoint3F and by
// RegAccess::GetPoint3/PutPoint3), the typed texts of rectangles and points, and a reader of one
// integer of the product store on a store object of its own.
#pragma once

#include <windows.h>

#include "classlib/CString.h"
#include "services/Point3.h"
#include "services/RegAccess.h"

// An integer of the product store ("Velmora"): a store is built for this one read and ended at
// once, so the value comes from the process's value cache when it holds the key, else from the
// settings file.
int ReadProductInt(LPCWSTR section, LPCWSTR key, int def);
