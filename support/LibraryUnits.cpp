// The shared units' set-up for a library.
#include "LibraryUnits.h"

void InitSharedUnitsOnFirstEntry() {}
