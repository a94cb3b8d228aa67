// The viewer's pictures: recordings are framed to what was drawn and pictures are measured by
// their frame, whatever the product settings say.
#include "thumbext/picture/MetaFile.h"

MetaFileForm DeliverableMetaFileForm() { return MetaFileForm::Viewer; }
