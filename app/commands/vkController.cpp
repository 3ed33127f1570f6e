#include "commands/vkController.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "scripting/vkInterfaces.h"

#include <cwctype>
#include <limits>
#include <string>
#include <vector>

namespace
{
int tHexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

// The reference of a call: a handle when all decimal digits, else a name.
tcInterface* tResolveInterface(const std::wstring& sRef)
{
    bool bDigits = true;
    for (wchar_t c : sRef)
        bDigits = bDigits && c >= L'0' && c <= L'9';
    if (!bDigits)
        return tcInterfaceRegistry::FindNamedInterface(tToUTF8(sRef));
    std::uint64_t n = 0;
    for (wchar_t c : sRef)
    {
        const std::uint64_t d = static_cast<std::uint64_t>(c - L'0');
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
            return nullptr;
        n = n * 10 + d;
    }
    return tFindInterfaceByHandle(n);
}

bool tIsCallKind(const std::wstring& sKind)
{
    if (sKind.size() != 4)
        return false;
    std::wstring s;
    for (wchar_t c : sKind)
        s += static_cast<wchar_t>(std::towlower(c));
    return s == L"call";
}
}

void CController::ExecuteCommandsHex(const std::wstring& sPayload)
{
    std::wstring sHex = sPayload;
    if (!tStripLinkToken(sHex))
    {
        vkLog(L"Command link refused: it does not carry this program's link token");
        return;
    }
    for (wchar_t c : sHex)
        if (tHexDigit(c) < 0)
        {
            vkLog(L"Command link refused: the payload holds a character that is not a hexadecimal digit");
            return;
        }

    // A last odd digit is dropped; the text ends at the first zero byte.
    std::string sBytes;
    for (size_t i = 0; i + 1 < sHex.size(); i += 2)
    {
        const char b = static_cast<char>(tHexDigit(sHex[i]) * 16 + tHexDigit(sHex[i + 1]));
        if (b == 0)
            break;
        sBytes += b;
    }
    if (sBytes.empty())
        return;
    const std::wstring sText = vkFromUTF8(sBytes.c_str()).ToStdWstring();

    std::vector<std::wstring> aCalls;
    tcStrTok::StrTokFast(sText.c_str(), aCalls, L';');
    for (std::wstring& sCall : aCalls)
    {
        tStrTrim(sCall);
        std::vector<std::wstring> aFields;
        tStrTokW(sCall.c_str(), aFields, L",", L"\"");
        if (aFields.size() < 3)
            continue;
        tStrTrim(aFields[0]);
        tStrTrim(aFields[1]);
        if (aFields[1].empty())
            continue;
        tcInterface* pInterface = tResolveInterface(aFields[1]);
        if (!pInterface)
        {
            vkLog(L"Command refused, no live interface \"%s\": %s", aFields[1].c_str(), sCall.c_str());
            continue;
        }
        const std::string sMethod = tToUTF8(aFields[2]);
        if (tIsCallKind(aFields[0]))
        {
            if (aFields.size() == 3)
                pInterface->ICallMethodNew0(sMethod);
            else
            {
                std::vector<tcVariant> aArgs;
                for (size_t i = 3; i < aFields.size(); ++i)
                    aArgs.emplace_back(aFields[i]);
                pInterface->ICallMethodNew(sMethod, aArgs);
            }
        }
        else
            pInterface->ICallMethod(sMethod, std::vector<std::wstring>(aFields.begin() + 3, aFields.end()));
    }
}
