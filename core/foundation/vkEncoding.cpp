#include "foundation/vkEncoding.h"

void tInitEncodingLib() {}
void tDoneEncodingLib() {}
