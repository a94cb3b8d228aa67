// The viewer program: its one application object.
#include "viewer/dialog/KalvoApp.h"

CKalvoApp theApp;
