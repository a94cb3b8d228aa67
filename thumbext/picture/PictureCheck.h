// Checks of EMF and WMF pictures before the platform is given them. The platform's players trust
// every size, count, offset and handle index a picture holds, so a damaged or crafted file makes
// them read past the picture or write past their handle table. A picture that fails a check is
// treated as no picture; one that passes is played record by record within a budget.
//   EmfCheck.h    CheckEmfBytes, IsPlayedEmfRecord
//   WmfCheck.h    CheckWmfBytes, IsPlayedWmfRecord
//   PicturePlay.h PlayBudget, PlayEmfWithin, PlayWmfWithin
#pragma once

#include "thumbext/picture/EmfCheck.h"
#include "thumbext/picture/PicturePlay.h"
#include "thumbext/picture/WmfCheck.h"
