#include "foundation/vkAssert.h"

#include "foundation/vkLog.h"

#include <cstdlib>

// Minimal form until the error-log service lands: log and act.
void tAssert(const char* sFile, int nLine, const char* sCondition)
{
    vkLog(L"ASSERT:[Assert (%S) in file %S at line %d]", sCondition, sFile, nLine);
    std::exit(-1);
}

bool tSoftAssert(bool bCondition, const char* sFile, int nLine, const char* sCondition,
                 const wchar_t* sMessage)
{
    if (bCondition)
        return false;
    vkLog(L"SOFTASSERT:[Warning: Soft assert (%S) (%S:%d) [%s]]", sCondition, sFile, nLine,
          sMessage ? sMessage : L"");
    return true;
}
