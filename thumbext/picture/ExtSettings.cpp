#include "thumbext/picture/ExtSettings.h"

#include "services/Env.h"
#include "services/SettingsFolder.h"

int ReadProductInt(LPCWSTR section, LPCWSTR key, int def) {
    Env product(GetProductName());
    return product.ReadInt(section, key, def);
}
