// The class library's drawing slice in one include: value types, drawing objects, device contexts.
#pragma once

#include "classlib/CDC.h"
#include "classlib/GdiObjects.h"
#include "classlib/Geometry.h"
