// Shell item properties. The unit's one library-wide pointer is nil from load on; nothing in the
// libraries sets it yet.
#pragma once

struct TItemProp;

extern TItemProp* CurrentItemProp;
// The unit's load step.
void ClearItemProp();
