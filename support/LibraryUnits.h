// The shared units' set-up for a library: what must not run under the loader lock runs at the
// library's first entry; the rest at load. Both are undone when the library unloads.
#pragma once

// Called at the start of InitPlugInLib; does its work once.
void InitSharedUnitsOnFirstEntry();
