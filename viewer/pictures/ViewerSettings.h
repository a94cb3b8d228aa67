// The viewer's reader of integer product settings. It keeps one product store for the run, so a
// value is read from the settings file once and then from the store's cache. The extension has a
// reader of the same shape that builds a store per read; the viewer's own lives in this
// namespace so that both can be linked into the viewer.
#pragma once

#include <windows.h>

namespace viewer {

// An integer of the product store ("Velmora"), through the run's one store.
int ReadProductInt(LPCWSTR section, LPCWSTR key, int def);

// The system colour index behind the list's pictures: "OwnerDrawMenu"/"OwnerDrawDocMF_Back"
// (default 5, COLOR_WINDOW), read once per run.
int OwnerDrawPictureBackIndex();

}  // namespace viewer
