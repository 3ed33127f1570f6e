#include "model/vkLuaCurrent.h"

tcNode* gCurrentNode = nullptr;
tcEntry* gCurrentEntry = nullptr;
tcStyle* gCurrentStyle = nullptr;
tcAttribute* gCurrentStyleAttribute = nullptr;
int gCurrentGroupItemIndex = 0;
int gCurrentGroupItemCount = 0;
