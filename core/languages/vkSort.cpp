#include "languages/vkSort.h"

int tcSort::InitializeSort(const void*, unsigned) { return 0; }
bool tcSort::CanConfigure() { return false; }
bool tcSort::ConfigureSortMethod() { return false; }
void tcSort::SaveCfgBlock(wxOutputStream*) {}
bool tcSort::ReadCfgBlock(wxInputStream*) { return true; }
