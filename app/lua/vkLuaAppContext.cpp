#include "lua/vkLuaAppContext.h"

#include "foundation/vkLog.h"
#include "model/vkAppContext.h"

void tLuaDeleteBound(tcAppContext* p)
{
    if (p == static_cast<tcAppContext*>(tApp()))
    {
        vkLogError(L"The program's application context is not deleted");
        return;
    }
    delete p;
}

void tLuaDeleteBound(tcVantorAppContext* p) { tLuaDeleteBound(static_cast<tcAppContext*>(p)); }
