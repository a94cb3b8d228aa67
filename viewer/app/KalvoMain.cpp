// The viewer program: its one application object.
#include "viewer/KalvoApp.h"

CKalvoApp theApp;
