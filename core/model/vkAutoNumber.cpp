#include "model/vkAutoNumber.h"

#include "foundation/vkAssert.h"
#include "model/vkNode.h"

#include <wx/string.h>

wxString tGetAutoNumbersString(tcNode*, tcStyles*, bool)
{
    return wxString();
}

void tCondenseNumberList(const std::vector<unsigned>& aNumbers, std::vector<std::vector<unsigned>>& aRuns)
{
    size_t i = 0;
    while (i < aNumbers.size())
    {
        size_t j = i;
        while (j + 1 < aNumbers.size() && aNumbers[j + 1] == aNumbers[j] + 1)
            ++j;
        if (j == i)
            aRuns.push_back({aNumbers[i]});
        else
            aRuns.push_back({aNumbers[i], aNumbers[j]});
        i = j + 1;
    }
}

int GetSenseNumber(tcNode* pNode)
{
    if (!pNode)
        return 0;
    tcNode* pParent = pNode->GetParent();
    if (!pParent)
        return 1;
    const unsigned uID = pNode->GetElementTypeID();
    int n = 0;
    for (tcNode* p : pParent->GetChildren())
    {
        if (p && p->GetElementTypeID() == uID)
            ++n;
        if (p == pNode)
            return n;
    }
    tAssert("vkHelpers", __LINE__, "0");
}
