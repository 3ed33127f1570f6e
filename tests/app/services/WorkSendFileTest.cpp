#include "vkWebJobsFixture.h"

#include "foundation/vkUtils.h"
#include "services/vkWorkSendFile.h"

#include <map>
#include <string>
#include <vector>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;

namespace qsendfile
{
// Records what the job hands to OnSendDone.
class tcRecordingUpload : public tcWorkSendFile
{
public:
    using tcWorkSendFile::tcWorkSendFile;
    void OnSendDone(int nResult, const std::wstring& sFilePath, const std::string& sResponse) override
    {
        ++m_nCalls;
        m_nResult = nResult;
        m_sPath = sFilePath;
        m_sReply = sResponse;
    }
    int m_nCalls = 0;
    int m_nResult = -1;
    std::wstring m_sPath;
    std::string m_sReply;
};

// The form part names of a multipart body, in order.
std::vector<std::string> PartNames(const std::string& sBody)
{
    std::vector<std::string> a;
    const std::string sKey = "name=\"";
    for (size_t i = sBody.find("Content-Disposition: form-data; " + sKey); i != std::string::npos;
         i = sBody.find("Content-Disposition: form-data; " + sKey, i + 1))
    {
        const size_t nStart = sBody.find(sKey, i) + sKey.size();
        a.push_back(sBody.substr(nStart, sBody.find('"', nStart) - nStart));
    }
    return a;
}

class WorkSendFile : public tcWebJobsTest
{
protected:
    std::string MakeFile(const std::string& sName, const std::string& sContent)
    {
        const std::string sPath = m_sDir + "/" + sName;
        qtest::WriteFile(sPath, sContent);
        return sPath;
    }
};

TEST_F(WorkSendFile, TheFileComesFirstThenSubmitThenTheFieldsByName)
{
    tcLoopbackPeer peer;
    peer.Script(tsPeerReply::Text("stored"));
    const std::string sFile = MakeFile("report one.zip", "ZIPDATA");
    const std::map<std::string, std::string> mapFields = {{"zeta", "last"}, {"alpha", "first"}, {"mid", "a&b=c"}};
    tcRecordingUpload job(tFromUTF8(sFile), peer.URL("/app/postreport.php"), &mapFields, 2);
    ASSERT_TRUE(job.DoWork());

    ASSERT_EQ(peer.NumRequests(), 1u);
    const auto request = peer.Requests()[0];
    EXPECT_EQ(request.sMethod, "POST");
    EXPECT_EQ(request.sTarget, "/app/postreport.php");
    EXPECT_EQ(PartNames(request.sBody), (std::vector<std::string>{"file1", "submit", "alpha", "mid", "zeta"}));
    EXPECT_NE(request.sBody.find("filename=\"report one.zip\""), std::string::npos);
    EXPECT_NE(request.sBody.find("ZIPDATA"), std::string::npos);
    EXPECT_NE(request.sBody.find("a&b=c"), std::string::npos);

    EXPECT_EQ(job.m_nCalls, 1);
    EXPECT_EQ(job.m_nResult, 0);
    EXPECT_EQ(job.m_sReply, "stored");
    EXPECT_EQ(job.m_sResponse, "stored");
    EXPECT_TRUE(job.m_sError.empty());
    EXPECT_EQ(job.m_nRetriesAttempted, 0);
    EXPECT_FALSE(job.m_aHeaderLines.empty());
}

TEST_F(WorkSendFile, FailuresAreRetriedAsOftenAsAskedAndReported)
{
    const std::string sFile = MakeFile("a.zip", "A");
    struct tsRow
    {
        const char* sCase;
        int nRetries;
        std::vector<unsigned> aStatuses;
        size_t nRequests;
        int nExpectResult;
        std::string sErrorEnd;
        std::string sReply;
    };
    const std::vector<tsRow> aRows = {
        {"always 500, 2 retries", 2, {500, 500, 500}, 3, 22, "(Retries attempted: 2)", ""},
        {"500 without retries", 0, {500}, 1, 22, ")", ""},
        {"success on the second try", 2, {500, 200}, 2, 0, "", "second"},
    };
    for (const tsRow& row : aRows)
    {
        tcLoopbackPeer peer;
        for (unsigned n : row.aStatuses)
            peer.Script(tsPeerReply::Text(n == 200 ? "second" : "error page", n));
        tcRecordingUpload job(tFromUTF8(sFile), peer.URL("/up"), nullptr, row.nRetries);
        ASSERT_TRUE(job.DoWork()) << row.sCase;
        EXPECT_EQ(peer.NumRequests(), row.nRequests) << row.sCase;
        EXPECT_EQ(job.m_nCalls, 1) << row.sCase;
        EXPECT_EQ(job.m_nResult, row.nExpectResult) << row.sCase;
        EXPECT_EQ(job.m_sReply, row.sReply) << row.sCase;
        const std::string sError = tToUTF8(job.m_sError);
        if (row.nExpectResult == 0)
        {
            EXPECT_TRUE(sError.empty()) << row.sCase;
        }
        else
        {
            EXPECT_EQ(sError.compare(0, 22, "LibCURL error code 22 "), 0) << row.sCase << ": " << sError;
            EXPECT_EQ(sError.substr(sError.size() - row.sErrorEnd.size()), row.sErrorEnd) << row.sCase;
            EXPECT_EQ(sError.find("Retries attempted") != std::string::npos, row.nRetries > 0) << row.sCase;
        }
    }
    const std::string sLog = Log();
    EXPECT_EQ(Count(sLog, ">>> SendFile:RETRY ATTEMPT 1 of 2"), 2u);
    EXPECT_EQ(Count(sLog, ">>> SendFile:RETRY ATTEMPT 2 of 2"), 1u);
}

TEST_F(WorkSendFile, AMissingFileSendsNothingAndIsNotReported)
{
    tcLoopbackPeer peer;
    for (const std::string& sPath : {std::string(), m_sDir + "/absent.zip"})
    {
        tcRecordingUpload job(tFromUTF8(sPath), peer.URL("/up"), nullptr, 2);
        EXPECT_TRUE(job.DoWork());
        EXPECT_EQ(job.m_nCalls, 0);
    }
    EXPECT_EQ(peer.NumRequests(), 0u);
}

TEST_F(WorkSendFile, AnAddressTooLongIsAFailureNotACutAddress)
{
    tcLoopbackPeer peer;
    const std::string sFile = MakeFile("long.zip", "L");
    const std::string sURL = peer.URL("/up?pad=") + std::string(16384, 'x');
    tcRecordingUpload job(tFromUTF8(sFile), sURL, nullptr, 2);
    ASSERT_TRUE(job.DoWork());
    EXPECT_EQ(peer.NumRequests(), 0u);
    EXPECT_EQ(job.m_nCalls, 1);
    EXPECT_NE(job.m_nResult, 0);
    EXPECT_FALSE(job.m_sError.empty());

    // One byte inside the limit is sent as it stands.
    peer.Script(tsPeerReply::Text("ok"));
    const std::string sBase = peer.URL("/up?pad=");
    const std::string sFits = sBase + std::string(16383 - sBase.size(), 'y');
    tcRecordingUpload fits(tFromUTF8(sFile), sFits, nullptr, 0);
    ASSERT_TRUE(fits.DoWork());
    ASSERT_EQ(peer.NumRequests(), 1u);
    EXPECT_EQ(peer.Requests()[0].sTarget.size(), sFits.size() - peer.URL("").size());
    EXPECT_EQ(fits.m_nResult, 0);
}
}
