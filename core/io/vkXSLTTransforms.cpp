#include "io/vkXSLTTransforms.h"

// Nothing runs yet: the processor call and the stylesheet search come with
// the transforms themselves.
void tOptionallyDoXSLTTransforms(tcDocument*, const std::wstring&, const std::wstring&) {}
