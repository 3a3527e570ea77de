// Shell item properties: the unit's library-wide pointer.
#include "ItemProp.h"

TItemProp* CurrentItemProp = nullptr;

void ClearItemProp() { CurrentItemProp = nullptr; }
