#include "services/vkLoggableSource.h"

#include "foundation/vkSecretMask.h"

std::wstring tLoggableSource(const std::wstring& sSource) { return tMaskSecrets(sSource); }
