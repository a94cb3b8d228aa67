#include "viewer/dialog/FileWaitViewer.h"

#include <algorithm>

#include "services/registry/RegAccess.h"
#include "services/settings/SettingsFolder.h"

namespace {
const DWORD kDefaultSeconds = 10;
const DWORD kMaxSeconds = 3600;
}  // namespace

int ViewerReadTries() {
    RegAccess reg;
    const DWORD seconds = reg.GetDword(HKEY_CURRENT_USER, GetProductRegKey() + L"FileWait",
                                       L"Wait_MaxCount_sec", kDefaultSeconds);
    // A value of 0 would give no try at all, a huge one an endless wait.
    return static_cast<int>(std::clamp<DWORD>(seconds, 1, kMaxSeconds) * 10);
}
