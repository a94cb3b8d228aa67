// The shell extension's pictures: the product settings decide how a recording is framed and
// how a picture is measured when it is played.
#include "thumbext/picture/MetaFile.h"

MetaFileForm DeliverableMetaFileForm() { return MetaFileForm::Extension; }
