// A served database document saved to a file by its serving program: the
// clients' copies would follow a file while other programs go on writing
// the database, so their sessions end as at a close.
#include "../database/vkTwoInstances.h"
#include "vkServerFixture.h"

#include "database/vkODBC.h"
#include "foundation/vkAppContext.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "settings/vkOptions.h"
#include "shell/vkRegistrations.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

using namespace qserver;

TEST(ServedSaveAs, ASaveAsOfAServedDatabaseToAFileEndsItsClientsSessions)
{
    qtest::tcNoUserInteraction noUser;
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(1, s.SaveAs(sSource.c_str(), nullptr));
    }
    // The data source's type tells the server the document lives in a
    // database, as the program's registry does.
    tcIORegistry registry;
    tcIORegistry* pOld = g_pIORegistry;
    if (!g_pIORegistry)
        g_pIORegistry = &registry;
    struct tsRestore
    {
        tcIORegistry* p;
        ~tsRestore() { g_pIORegistry = p; }
    } restore{pOld};
    _tGUID type;
    if (!g_pIORegistry->GetIOTypeFromTag(L"odbc", type))
        tRegisterIOTypes();
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", type));
    qtest::tcTestDocument doc;
    tcODBC served;
    served.SetDatasourceType(type);
    ASSERT_TRUE(qsave::OpenAll(served, doc.doc, sSource, L"ann", qtest::DbFixturePassword(), &sWhy)) << sWhy;
    tcOptions* p = tGetOptions();
    p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
    g_App.AppSetDoc(&doc.doc);
    g_App.AppSetIO(&served);
    tServerAttachDocument(&doc.doc);
    tServerManagerInit();
    tStartVantorServer(false);
    const unsigned nPort = tServerPort();
    ASSERT_NE(0u, nPort);
    EXPECT_TRUE(tServerHasStore());
    const std::string sAuth = Get(nPort, RPC("Auth", "{\"username\":\"bob\",\"password\":\"pw2\"}")).sBody;
    const size_t nAt = sAuth.find("\"authsessionid\":\"");
    ASSERT_NE(std::string::npos, nAt) << sAuth;
    const std::string sPoll = RPC("io.PollForUpdates", "{\"authsessionid\":\"" + sAuth.substr(nAt + 17, 32) + "\"}");
    EXPECT_EQ(std::string::npos, Get(nPort, sPoll).sBody.find("Closed"));

    // The serving program's Save As: the document is a file's from now on.
    const std::string sFile = qtest::MakeTempDir("served-saveas") + "/copy.wqtbase";
    tcKelvoniFile file;
    served.DetachDoc();
    file.AttachDoc(&doc.doc);
    ASSERT_GE(file.SaveAs(wxString::FromUTF8(sFile).wc_str(), nullptr), 0);
    g_App.AppSetIO(&file);
    // What the serving program's next look at its store does first.
    tServerStartStorePoll();
    EXPECT_FALSE(tServerHasStore());
    EXPECT_NE(std::string::npos, Get(nPort, sPoll).sBody.find("\"Closed\":\"DocumentClosed\""));

    tStopVantorServer();
    g_App.AppSetIO(nullptr);
    tServerDetachDocument(&doc.doc);
    g_App.AppSetDoc(nullptr);
    file.DetachDoc();
    served.ODBC_Destroy();
}
