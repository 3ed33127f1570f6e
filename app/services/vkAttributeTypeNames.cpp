#include "services/vkAttributeTypeNames.h"

#include "foundation/vkLocalisation.h"

const wchar_t* tGetAttributeDataTypeName(int nType)
{
    static const char* const s_asKeys[] = {"DTD_ATTRIBUTE_DATATYPE_TEXT",
                                           "DTD_ATTRIBUTE_DATATYPE_INTEGER",
                                           "DTD_ATTRIBUTE_DATATYPE_LIST",
                                           "DTD_ATTRIBUTE_DATATYPE_LIST_MULTIPLE",
                                           "DTD_ATTRIBUTE_DATATYPE_LIST_MULTIPLE_SORTED",
                                           "DTD_ATTRIBUTE_DATATYPE_LUASCRIPT"};
    if (nType < 0 || nType > 5)
        return L"?";
    return g_LocEngine.FindTranslation(s_asKeys[nType]);
}
