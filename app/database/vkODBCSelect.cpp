// The "odbc" IO type's chooser: the data-source name and the table prefix.
#include "database/vkODBC.h"

#include "foundation/vkDebug.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkOptions.h"
#include "services/vkTextInput.h"

#include <string>
#include <vector>

namespace
{
// A key without a text gives an empty text, not the key.
std::wstring tKeyText(const char* sKey)
{
    const std::wstring s = tLocText(sKey);
    // The key is widened character by character to compare it with the looked-up text, so a text
    // that equals its own key also comes out empty.
    return s == std::wstring(sKey, sKey + std::char_traits<char>::length(sKey)) ? std::wstring() : s;
}
}

// The data source and the prefix asked in one dialog under the chooser's own
// introduction; the answers are kept for the next time.
bool tAskODBCDatasource(const std::wstring& sIntro, std::wstring& sOut)
{
    tcOptions* pOptions = tGetOptions();
    // Both defaults are given again where the values are read below; keep the pairs alike, "wq_"
    // for the prefix and empty for the name.
    pOptions->AddProperty(tTYPE_STRING, L"/ODBC", L"LastDatasource", L"", L"");
    pOptions->AddProperty(tTYPE_STRING, L"/ODBC", L"LastPrefix", L"wq_", L"");
    std::vector<tsTextInputField> aFields;
    // The order matters: the answers are fetched by index afterwards, 0 for the data source and 1
    // for the prefix.
    aFields.emplace_back(tKeyText("ODBC_ENTER_DATASOURCE"), pOptions->GetStringS(L"/ODBC", L"LastDatasource", L""));
    aFields.emplace_back(tKeyText("ODBC_ENTER_PREFIX"), pOptions->GetStringS(L"/ODBC", L"LastPrefix", L"wq_"));
    const std::wstring sTitle = tKeyText("ODBC_ENTER_DATASOURCE");
    const std::wstring sIcon = (g_sDataPath + L"/Images/CrystalProject/48x48/apps/database.png").ToStdWstring();
    // A cancelled dialog leaves sOut and the remembered answers as they were.
    if (!tShowTextInputDialog(nullptr, aFields, sIntro.c_str(), sTitle.c_str(), std::wstring(), std::wstring(), sIcon))
        return false;
    const std::wstring& sName = aFields[0].m_sResult;
    const std::wstring& sPrefix = aFields[1].m_sResult;
    // An empty prefix ends just like a cancel, without a message.
    if (sPrefix.empty())
        return false;
    // Name and prefix travel as one string: "Dictionary" and "wq_" give "Dictionary|wq_".
    sOut = sName + L"|" + sPrefix;
    pOptions->SetStringW(L"/ODBC", L"LastDatasource", sName);
    pOptions->SetStringW(L"/ODBC", L"LastPrefix", sPrefix);
    return true;
}

// Supplies the introduction for the plain ODBC type and hands on the shared dialog's result; sOut
// is written only when that is true.
bool tSelectDatasource_ODBC(std::wstring& sOut)
{
    tcDebugInfo debug("tSelectDatasource_ODBC");
    // The first piece is made a std::wstring so that each + after it joins strings; two bare
    // literals cannot be added. This text is fixed English, while the field labels are looked up
    // by key.
    const std::wstring sIntro =
        std::wstring(L"NB: If loading a database, it is recommended that you rather use 'ODBC (with local cache)' when "
                     L"opening a database, as it is faster. (The 'local cache' system speeds up work by storing cached "
                     L"copies on your local computer of entries that have not changed since they were last "
                     L"retrieved.)") +
        L"\n" +
        L"Please enter the ODBC data source name, as configured in your system's ODBC data source administrator, as "
        L"well as the table prefix. If you do not know these, ask your system administrator." +
        L"\n\n" + L"Technical Tips for ODBC Configuration:" + L"\n" +
        L"* Slow loading from a PostgreSQL server: switch on the driver's \"UseDeclareFetch\" option with a fetch size "
        L"of a few thousand rows (you should typically be able to expect load speeds of hundreds or thousands of "
        L"entries per second; if you're getting speeds of less than 10 or 20 entries per second, this should solve it)" +
        L"\n" + L"* Further tips on configuring ODBC are in the documentation of your database's ODBC driver.";
    return tAskODBCDatasource(sIntro, sOut);
}
