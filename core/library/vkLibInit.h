// Library start-up and shut-down. Both run by themselves when the library is
// loaded and when the process ends; the program never calls them.
#pragma once

class tcPluginRegistry;
class tcSortRegistry;
class tcIORegistry;

extern tcPluginRegistry* g_pPluginRegistry;
extern tcSortRegistry* g_pSortRegistry;
extern tcIORegistry* g_pIORegistry;

void tLibInit();
void tLibDone();
