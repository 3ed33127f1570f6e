#include "lua/vkLuaIO.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkSecretMask.h"

#include <vector>

namespace
{
// What the program's own callers give the load operations for their status.
const size_t g_nStatusChars = 8192;

// The script's text is only the starting value; the operation writes into
// a zeroed buffer of that size, cut to fit.
std::vector<wchar_t> tStatusBuffer(const wchar_t* sStatus)
{
    std::vector<wchar_t> aBuffer(g_nStatusChars, L'\0');
    for (size_t i = 0; sStatus && sStatus[i] && i + 1 < g_nStatusChars; ++i)
        aBuffer[i] = sStatus[i];
    return aBuffer;
}
}

namespace luaio
{
// GetDatasource is not const on the IO; reading it changes nothing.
wxString GetDatasource(const tcIO* self) { return const_cast<tcIO*>(self)->GetDatasource(); }

int LoadMerge(tcIO* self, int& n, const wchar_t* sStatus)
{
    std::vector<wchar_t> aBuffer = tStatusBuffer(sStatus);
    return self->LoadMerge(n, aBuffer.data());
}

int LoadDictionary(tcIO* self, int& nPercent, const wchar_t* sStatus)
{
    std::vector<wchar_t> aBuffer = tStatusBuffer(sStatus);
    return self->LoadDictionary(nPercent, aBuffer.data());
}

int LoadDictionaryPartial(tcIO* self, int& nPercent, const wchar_t* sStatus)
{
    std::vector<wchar_t> aBuffer = tStatusBuffer(sStatus);
    return self->LoadDictionaryPartial(nPercent, aBuffer.data());
}

int ExportDictionary(tcIO* self, const wchar_t* sFile, const SExportOptions& options)
{
    return self->ExportDictionary(sFile, options, nullptr);
}

int SaveAs(tcIO* self, const wchar_t* sFile)
{
    const int n = self->SaveAs(sFile, nullptr);
    // The program's own Save As tells why it failed; a script's caller in
    // a batch run reads it nowhere but on standard error. The reasons stay
    // in the IO's list for the script.
    if (n < 0 && tPromptNoUserInteraction())
    {
        std::wstring sWhy;
        for (const std::wstring& s : self->GetSaveErrors())
            sWhy += (sWhy.empty() ? L"" : L"\n") + s;
        // The target may be a connection text with its password.
        const std::wstring sTarget = tMaskSecrets(sFile ? sFile : L"");
        vkLogVisibleWarning(L"The Save As to %s failed%s%s", sTarget.c_str(), sWhy.empty() ? L"." : L":\n",
                            sWhy.c_str());
    }
    return n;
}

void AttachDoc(tcIO* self, tcDocument* pDoc)
{
    if (!pDoc)
    {
        vkLogError(L"tcIO::AttachDoc: no document");
        return;
    }
    self->AttachDoc(pDoc);
}

void GetCheckoutStatus(tcIO* self, tcNode* pNode, tcCheckout& checkout)
{
    self->GetCheckoutStatus(pNode, checkout, false);
}
}
