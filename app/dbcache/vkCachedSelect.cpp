// The "cached" IO type's chooser: the data-source name and the table prefix
// of a database document opened through its local cache.
#include "dbcache/vkCached.h"

#include "database/vkODBC.h"

#include "foundation/vkDebug.h"

#include <string>

bool tSelectDatasource_Cached(std::wstring& sOut)
{
    tcDebugInfo debug("tSelectDatasource_Cached");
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
    return tAskODBCDatasource(sIntro, sOut);
}
