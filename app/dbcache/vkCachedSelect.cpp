// The "cached" IO type's chooser: the data-source name and the table prefix
// of a database document opened through its local cache.
#include "dbcache/vkCached.h"

#include "foundation/vkDebug.h"
#include "foundation/vkPaths.h"
#include "languages/vkLocalisation.h"
#include "options/vkOptions.h"
#include "services/vkTextInput.h"

#include <string>
#include <vector>

namespace
{
// A key without a text gives an empty text, not the key.
std::wstring tKeyText(const char* sKey)
{
    const std::wstring s = tLocText(sKey);
    return s == std::wstring(sKey, sKey + std::char_traits<char>::length(sKey)) ? std::wstring() : s;
}
}

bool tSelectDatasource_Cached(std::wstring& sOut)
{
    tcDebugInfo debug("tSelectDatasource_Cached");
    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_STRING, L"/ODBC", L"LastDatasource", L"", L"");
    pOptions->AddProperty(tTYPE_STRING, L"/ODBC", L"LastPrefix", L"wq_", L"");
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(tKeyText("ODBC_ENTER_DATASOURCE"), pOptions->GetStringS(L"/ODBC", L"LastDatasource", L""));
    aFields.emplace_back(tKeyText("ODBC_ENTER_PREFIX"), pOptions->GetStringS(L"/ODBC", L"LastPrefix", L"wq_"));
    // The maker's knowledge-base addresses are not shipped: the tips say
    // where to look instead.
    const std::wstring sIntro =
        std::wstring(L"Please enter the ODBC data source name, as configured in your system's ODBC data source "
                     L"administrator, as well as the table prefix. If you do not know these, ask your system "
                     L"administrator.") +
        L"\n\n" + L"Technical Tips for ODBC Configuration:" + L"\n" +
        L"* If you experience very slow speeds loading from a PostgreSQL server, switch on the driver's "
        L"\"UseDeclareFetch\" option with a fetch size of a few thousand rows (you should typically be able to "
        L"expect load speeds of hundreds or thousands of entries per second; if you're getting speeds of less than "
        L"10 or 20 entries per second, this should solve it)" +
        L"\n" + L"* If you are unable to load the database, please try 'Tools / Reset cache' and try again." + L"\n" +
        L"* See the documentation of your database's ODBC driver for further tips on configuring ODBC" + L"\n\n" +
        L"About ODBC: ODBC stands for Object DataBase Connectivity and is a standard system for applications such as "
        L"this one to connect to database servers such as PostgreSQL, MySQL or Microsoft SQL Server. Please also see "
        L"the User Guide for further details." +
        L"\n" + L"ODBC drivers for PostgreSQL may be found here: the psqlODBC downloads of the PostgreSQL project "
        L"(on Debian, the package odbc-postgresql)";
    const std::wstring sTitle = tKeyText("ODBC_ENTER_DATASOURCE");
    const std::wstring sIcon = (g_sDataPath + L"/Images/CrystalProject/48x48/apps/database.png").ToStdWstring();
    if (!tShowTextInputDialog(nullptr, aFields, sIntro.c_str(), sTitle.c_str(), std::wstring(), std::wstring(), sIcon))
        return false;
    const std::wstring& sName = aFields[0].m_sResult;
    const std::wstring& sPrefix = aFields[1].m_sResult;
    if (sPrefix.empty())
        return false;
    sOut = sName + L"|" + sPrefix;
    pOptions->SetStringW(L"/ODBC", L"LastDatasource", sName);
    pOptions->SetStringW(L"/ODBC", L"LastPrefix", sPrefix);
    return true;
}
