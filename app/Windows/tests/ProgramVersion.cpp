// The version this test program states in its file, as the program does:
// the windows show "2.5.1" of it.
#include "WinFile.h"

REEL_FILE_VERSION(2, 5, 1, 23);
