/*
 * Reads integer product settings through one store built on first use and kept for the run, and
 * caches the picture background colour index after its first read.
 */
#include "viewer/pictures/ViewerSettings.h"

#include "services/settings/Env.h"
#include "services/settings/SettingsFolder.h"

namespace viewer {

namespace {
Env& ProductStore() {
    static Env product(GetProductName());
    return product;
}
}  // namespace

int ReadProductInt(LPCWSTR section, LPCWSTR key, int def) {
    return ProductStore().ReadInt(section, key, def);
}

int OwnerDrawPictureBackIndex() {
    // Set on the first call only, so later changes to this setting are not seen until the next
    // run.
    static const int index = ReadProductInt(L"OwnerDrawMenu", L"OwnerDrawDocMF_Back", COLOR_WINDOW);
    return index;
}

}  // namespace viewer
