// A served termbase for the client's tests: written to a file, then served
// by the real program on a free loopback port.
#pragma once

#include "vkRunningProgram.h"
#include "vkServerFixture.h"

#include "io/vkKelvoniFile.h"
#include "model/vkUser.h"
#include "server/ClientIO.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace qserver
{
const int N_ENGLISH = 500;
const int N_FRENCH = 301;

// The fixture termbase: 801 entries over two sections, two users (none
// when bUsers is false: nobody needs to log on).
inline std::string WriteFixture(const std::string& sDir, std::unique_ptr<tcServedTermbase>& pTermbase,
                                bool bUsers = true)
{
    pTermbase.reset(new tcServedTermbase);
    for (int i = 0; i < N_ENGLISH; ++i)
        pTermbase->AddEntry(pTermbase->pEnglish, L"en" + std::to_wstring(1000 + i), {L"t" + std::to_wstring(i)});
    for (int i = 0; i < N_FRENCH; ++i)
        pTermbase->AddEntry(pTermbase->pFrench, L"fr" + std::to_wstring(1000 + i), {}, {L"f" + std::to_wstring(i)});
    if (bUsers)
        pTermbase->pDoc->GetUserManager()->SetEnabled(true);
    else
    {
        pTermbase->pDoc->GetUserManager()->PurgeUser(pTermbase->pMaria);
        pTermbase->pDoc->GetUserManager()->PurgeUser(pTermbase->pBen);
    }
    const std::string sPath = sDir + "/served.wqtbase";
    tcKelvoniFile file;
    file.AttachDoc(pTermbase->pDoc.get());
    EXPECT_GE(file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr), 0);
    file.DetachDoc();
    return sPath;
}

// Starts the program serving sDoc on the port (home folder number nStart)
// and waits until it serves.
inline void StartServedProgram(const std::string& sDir, const std::string& sDoc, unsigned nPort, int nStart,
                               std::unique_ptr<tcRunningProgram>& pProgram)
{
    const std::string sHome = sDir + "/home" + std::to_string(nStart);
    mkdir(sHome.c_str(), 0700);
    pProgram.reset(new tcRunningProgram(sHome, {"--serversetting", "port=" + std::to_string(nPort), "--serverstart", sDoc}));
    std::string sStatus;
    ASSERT_TRUE(qtest::PumpUntil(
        [&] {
            sStatus = Get(nPort, RPC("ServerStatus")).sBody;
            return sStatus.find("\"databases\":\"1\"") != std::string::npos;
        },
        60000))
        << sStatus << pProgram->Log();
}

// A client program's document opened through the server as one user.
struct tcClientConnection
{
    tcClientConnection(unsigned nPort, const wchar_t* sUser, const wchar_t* sPassword)
    {
        doc.CreateDoc(L"");
        io.AttachDoc(&doc);
        io.SetAuthCredentials(sUser, sPassword);
        nOpen = io.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str());
        if (nOpen > 0)
        {
            int nPercent = 0;
            std::vector<wchar_t> aBuffer(8192);
            nLoad = io.LoadDictionary(nPercent, aBuffer.data());
        }
    }
    ~tcClientConnection()
    {
        io.DetachDoc();
        if (tcUserManager* p = doc.GetUserManager())
            if (p->GetLoggedOnUser())
                p->Logoff(false);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcClientConnection(const tcClientConnection&) = delete;
    tcClientConnection& operator=(const tcClientConnection&) = delete;

    tcDocument doc;
    tcClientIO io;
    int nOpen = 0;
    int nLoad = -1;
};
}
