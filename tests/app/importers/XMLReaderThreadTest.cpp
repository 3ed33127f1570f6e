// A file without a DTD is parsed on a thread of its own while the handler
// builds on the calling thread. The handler must hear exactly what it hears
// of the same file read in one thread (the same text in UTF-16, which the
// reader parses in the caller's thread), in files that fill many of the
// blocks between the threads: every event in order, a damage found late, a
// root inside the root, and a handler that stops the parse early, which
// ends it without waiting for the rest. A DOCTYPE that names a DTD the
// program does not hold keeps a file on that road. A parse that runs out of
// memory says so on either road and ends with both threads.
#include "importers/ImportXMLReader.h"

#include "foundation/vkUtils.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>
#include <string>
#include <thread>

// While set, no allocation of any thread of this program succeeds, as when
// the system has no memory left to give.
static std::atomic<bool> g_bNoMemoryForXMLReader{false};

static void* tXMLTestAllocate(std::size_t n)
{
    if (g_bNoMemoryForXMLReader.load(std::memory_order_relaxed))
        return nullptr;
    return std::malloc(n ? n : 1);
}

void* operator new(std::size_t n)
{
    if (void* p = tXMLTestAllocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return tXMLTestAllocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return tXMLTestAllocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace
{
std::string U8(const tXMLCh* p) { return p ? tToUTF8(xmlimport::FromXMLCh(p)) : std::string("(null)"); }

std::string U8(const tXMLCh* p, size_t n)
{
    std::wstring s;
    xmlimport::AppendUTF16(p, n, s);
    return tToUTF8(s);
}

// Writes every event down; text the parser hands in pieces is joined, as
// the two scanners may cut it differently. Stops the parse at the start tag
// numbered nStopAt.
class tcEventLog : public tiXMLHandler
{
public:
    explicit tcEventLog(const std::string& sRoot, int nStopAt = -1) : m_sRoot(sRoot), m_nStopAt(nStopAt) {}
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override
    {
        EndText();
        m_bThread = m_bThread && std::this_thread::get_id() == m_Caller;
        if (++m_nStarts == m_nStopAt)
            tcXMLReader::Stop(L"stopped by the handler");
        m_s << "<" << U8(uri) << "|" << U8(localname) << "|" << U8(qname);
        for (size_t i = 0; i < attrs.GetLength(); ++i)
            m_s << " " << U8(attrs.GetQName(i)) << "|" << U8(attrs.GetLocalName(i)) << "|" << U8(attrs.GetType(i))
                << "=" << U8(attrs.GetValue(i));
        m_s << ">\n";
    }
    void endElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname) override
    {
        EndText();
        m_s << "</" << U8(uri) << "|" << U8(localname) << "|" << U8(qname) << ">\n";
    }
    void characters(const tXMLCh* chars, size_t length) override { m_sText += U8(chars, length); }
    void comment(const tXMLCh* chars, size_t length) override
    {
        EndText();
        m_s << "comment " << U8(chars, length) << "\n";
    }
    void processingInstruction(const tXMLCh* target, const tXMLCh* data) override
    {
        EndText();
        m_s << "pi " << U8(target) << " " << U8(data) << "\n";
    }
    void startDTD(const tXMLCh* name, const tXMLCh* publicId, const tXMLCh* systemId) override
    {
        EndText();
        m_bThread = m_bThread && std::this_thread::get_id() == m_Caller;
        m_s << "doctype " << U8(name) << "|" << U8(publicId) << "|" << U8(systemId) << "\n";
    }
    void startCDATA() override
    {
        EndText();
        m_s << "cdata\n";
    }
    void endCDATA() override
    {
        EndText();
        m_s << "/cdata\n";
    }
    void endDocument() override
    {
        EndText();
        m_s << "end\n";
    }
    bool IsRootName(const tXMLCh* localname, const tXMLCh*, const tXMLCh*) override { return U8(localname) == m_sRoot; }
    void warning(const tsXMLParseProblem& p) override { Problem("warning", p); }
    void error(const tsXMLParseProblem& p) override { Problem("error", p); }
    void fatalError(const tsXMLParseProblem& p) override { Problem("fatal", p); }

    std::string Log()
    {
        EndText();
        return m_s.str();
    }
    // Whether every event came on the thread that made the log.
    bool OnTheCallersThread() const { return m_bThread; }

private:
    void EndText()
    {
        if (!m_sText.empty())
            m_s << "text " << m_sText << "\n";
        m_sText.clear();
    }
    void Problem(const char* sKind, const tsXMLParseProblem& p)
    {
        EndText();
        m_s << sKind << " " << p.nLine << ":" << p.nColumn << " " << tToUTF8(p.sMessage) << "\n";
    }
    std::ostringstream m_s;
    std::string m_sText;
    const std::string m_sRoot;
    const int m_nStopAt;
    int m_nStarts = 0;
    const std::thread::id m_Caller = std::this_thread::get_id();
    bool m_bThread = true;
};

// A memory of n units (about 240 bytes each) with what a file without a DTD
// may hold: namespaces, comments, instructions, CDATA, references, text
// beyond the basic plane, a long text; sTail goes before the last unit.
std::string Memory(int n, const std::string& sTail = std::string())
{
    std::ostringstream f;
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a memory -->\n<?tool run?>\n"
         "<tmx version=\"1.4\" xmlns:x=\"urn:x\">\n  <header srclang=\"en\" x:note=\"a &amp; b\"/>\n  <body>\n";
    for (int i = 0; i < n; ++i)
    {
        if (i == n - 1)
            f << sTail;
        f << "    <tu tuid=\"" << i << "\">\n      <!-- unit " << i << " -->\n      <tuv xml:lang=\"en\"><seg>Press "
          << "<bpt i=\"1\">&lt;b&gt;</bpt>Save<ept i=\"1\">&lt;/b&gt;</ept> &#x1F600; \xC3\xBC " << i
          << "</seg></tuv>\n      <tuv xml:lang=\"de\"><x:seg><![CDATA[a < b ]]]]><![CDATA[> c]]><?mark " << i
          << "?></x:seg></tuv>\n    </tu>\n";
        if (i == n / 2)
            f << "    <tu><tuv xml:lang=\"en\"><seg>" << std::string(300000, 'a') << "</seg></tuv></tu>\n";
    }
    f << "  </body>\n</tmx>\n<!-- after the root -->\n";
    return f.str();
}

// The same text in UTF-16, which the reader parses in the caller's thread.
std::string AsUTF16(std::string s)
{
    const std::string sFrom = "encoding=\"UTF-8\"";
    s.replace(s.find(sFrom), sFrom.size(), "encoding=\"UTF-16\"");
    const std::u16string s16 = xmlimport::ToXMLCh(tFromUTF8(s));
    std::string sBytes = "\xFF\xFE";
    for (char16_t c : s16)
    {
        sBytes += static_cast<char>(c & 0xFF);
        sBytes += static_cast<char>(c >> 8);
    }
    return sBytes;
}

struct tsRun
{
    tsXMLParseOutcome outcome;
    std::string sLog;
    bool bOnCaller = false;
};

tsRun Read(const std::string& sPath, int nStopAt = -1)
{
    tcXMLReader reader;
    EXPECT_FALSE(reader.InitFailed());
    tcEventLog log("tmx", nStopAt);
    tsRun r;
    r.outcome = reader.Parse(tFromUTF8(sPath), log);
    r.sLog = log.Log();
    r.bOnCaller = log.OnTheCallersThread();
    return r;
}

void ExpectSame(const tsRun& a, const tsRun& b)
{
    EXPECT_EQ(a.outcome.eKind, b.outcome.eKind);
    EXPECT_EQ(tToUTF8(a.outcome.sMessage), tToUTF8(b.outcome.sMessage));
    EXPECT_TRUE(a.bOnCaller);
    EXPECT_TRUE(b.bOnCaller);
    ASSERT_EQ(a.sLog.size(), b.sLog.size());
    EXPECT_TRUE(a.sLog == b.sLog);
}
}

TEST(XMLReaderThread, TheHandlerHearsWhatASingleThreadedParseTellsIt)
{
    const std::string sDir = qtest::MakeTempDir("xml-thread");
    struct tsCase
    {
        const char* sName;
        std::string sText;
        tsXMLParseOutcome::teKind eKind;
        // What the handler hears last of the file.
        const char* sFatal;
    } aCases[] = {
        {"whole", Memory(20000), tsXMLParseOutcome::PARSED, nullptr},
        // Damage near the end, after many blocks have gone between the threads.
        {"damaged", Memory(20000, "    <tu><tuv><seg>a</tuv></tu>\n"), tsXMLParseOutcome::PARSED, "fatal "},
        {"root-inside", Memory(20000, "    <tmx version=\"1.4\"/>\n"), tsXMLParseOutcome::FAILED,
         "the root element 'tmx' appears again on line"},
        {"cut", Memory(20000).substr(0, Memory(20000).find("<tu", 3000000) + 2), tsXMLParseOutcome::PARSED,
         "fatal "},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::string sThreaded = sDir + "/" + c.sName + ".tmx", sSingle = sDir + "/" + c.sName + "-16.tmx";
        qtest::WriteFile(sThreaded, c.sText);
        qtest::WriteFile(sSingle, AsUTF16(c.sText));
        const tsRun threaded = Read(sThreaded), single = Read(sSingle);
        EXPECT_EQ(threaded.outcome.eKind, c.eKind);
        ExpectSame(threaded, single);
        EXPECT_GT(threaded.sLog.size(), 1000000u);
        const size_t nLast = threaded.sLog.rfind('\n', threaded.sLog.size() - 2);
        const std::string sLast = threaded.sLog.substr(nLast + 1);
        if (c.sFatal)
            EXPECT_NE(sLast.find(c.sFatal), std::string::npos) << sLast;
        else
            EXPECT_EQ(sLast, "end\n");
    }
}

TEST(XMLReaderThread, AHandlerThatStopsEndsTheParseAtOnceWhateverFollows)
{
    const std::string sDir = qtest::MakeTempDir("xml-thread-stop");
    const std::string sText = Memory(40000);
    const std::string sThreaded = sDir + "/m.tmx", sSingle = sDir + "/m-16.tmx";
    qtest::WriteFile(sThreaded, sText);
    qtest::WriteFile(sSingle, AsUTF16(sText));
    for (int nStopAt : {1, 2, 5000, 150000})
    {
        SCOPED_TRACE(nStopAt);
        const auto t0 = std::chrono::steady_clock::now();
        const tsRun threaded = Read(sThreaded, nStopAt);
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const tsRun single = Read(sSingle, nStopAt);
        EXPECT_EQ(threaded.outcome.eKind, tsXMLParseOutcome::STOPPED);
        EXPECT_EQ(tToUTF8(threaded.outcome.sMessage), "stopped by the handler");
        ExpectSame(threaded, single);
        // The parser does not read the file to its end first.
        EXPECT_LT(dSeconds, 30.0);
    }
}

namespace
{
// The text with a line after its XML declaration.
std::string WithLine(std::string s, const std::string& sLine)
{
    const size_t nAt = s.find("?>\n") + 3;
    return s.insert(nAt, sLine + "\n");
}
}

// Only a DOCTYPE that names a DTD the program holds, or declares something
// itself, sends a file to the validating scanner; translation tools' own
// DOCTYPE lines do not.
TEST(XMLReaderThread, ADoctypeNamingNoHeldDTDKeepsTheThreadedRoad)
{
    const std::string sDir = qtest::MakeTempDir("xml-doctype-road");
    qtest::WriteFile(sDir + "/held.dtd", "<!ELEMENT tmx ANY>\n");
    const std::string sBody = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\"><body/></tmx>\n";
    const struct
    {
        const char* sName;
        std::string sText;
        bool bThreaded;
    } aCases[] = {
        {"none", sBody, true},
        {"system", WithLine(sBody, "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">"), true},
        {"public", WithLine(sBody, "<!DOCTYPE martif PUBLIC \"ISO 12200:1999A//DTD MARTIF core (DXFcdV04)//EN\" "
                                   "'TBXcdv04.dtd'>"),
         true},
        {"address", WithLine(sBody, "<!DOCTYPE xliff PUBLIC \"-//XLIFF//DTD XLIFF//EN\"\n  "
                                    "\"http://www.example.org/xliff.dtd\" >"),
         true},
        {"name only", WithLine(sBody, "<!DOCTYPE tmx>"), true},
        {"comment after", WithLine(sBody, "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">\n<!-- a -->"), true},
        {"mark", "\xEF\xBB\xBF" + WithLine(sBody, "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">"), true},
        {"held", WithLine(sBody, "<!DOCTYPE tmx SYSTEM \"held.dtd\">"), false},
        {"subset", WithLine(sBody, "<!DOCTYPE tmx [<!ENTITY a \"b\">]>"), false},
        {"empty subset", WithLine(sBody, "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\" []>"), false},
        {"comment before", WithLine(sBody, "<!-- a -->\n<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">"), false},
        {"two", WithLine(sBody, "<!DOCTYPE tmx SYSTEM \"a.dtd\">\n<!DOCTYPE tmx SYSTEM \"b.dtd\">"), false},
        {"utf-16", AsUTF16(WithLine(sBody, "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">")), false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::string sPath = sDir + "/m.tmx";
        qtest::WriteFile(sPath, c.sText);
        EXPECT_EQ(tcXMLReader::ReadsWithoutDTD(tFromUTF8(sPath)), c.bThreaded);
    }
}

// On the threaded road the handler hears the DOCTYPE first and then what the
// validating scanner tells it of the same file, sound or damaged.
TEST(XMLReaderThread, AFileWithItsDoctypeOnTheThreadedRoadTellsWhatTheValidatingScannerTells)
{
    const std::string sDir = qtest::MakeTempDir("xml-doctype-same");
    const struct
    {
        const char* sName;
        std::string sText;
    } aCases[] = {
        {"whole", Memory(20000)},
        {"damaged", Memory(20000, "    <tu><tuv><seg>a</tuv></tu>\n")},
        {"root-inside", Memory(20000, "    <tmx version=\"1.4\"/>\n")},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        const std::string sThreaded = sDir + "/" + c.sName + ".tmx", sValidated = sDir + "/" + c.sName + "-v.tmx";
        qtest::WriteFile(sThreaded, WithLine(c.sText, "<!DOCTYPE tmx PUBLIC \"-//T//DTD T//EN\" \"tmx14.dtd\">"));
        // An empty internal subset sends the file to the validating scanner.
        qtest::WriteFile(sValidated, WithLine(c.sText, "<!DOCTYPE tmx PUBLIC \"-//T//DTD T//EN\" \"tmx14.dtd\" []>"));
        ASSERT_TRUE(tcXMLReader::ReadsWithoutDTD(tFromUTF8(sThreaded)));
        ASSERT_FALSE(tcXMLReader::ReadsWithoutDTD(tFromUTF8(sValidated)));
        const tsRun threaded = Read(sThreaded), validated = Read(sValidated);
        EXPECT_EQ(threaded.sLog.rfind("doctype tmx|-//T//DTD T//EN|tmx14.dtd\ncomment  a memory \n", 0), 0u)
            << threaded.sLog.substr(0, 200);
        ExpectSame(threaded, validated);
    }
}

namespace
{
// Runs out of memory at its start tag numbered nAt: from there on nothing of
// the program gets memory until the test gives it back.
class tcMemoryExhauster : public tcEventLog
{
public:
    explicit tcMemoryExhauster(int nAt) : tcEventLog("tmx"), m_nAt(nAt) {}
    void startElement(const tXMLCh* uri, const tXMLCh* localname, const tXMLCh* qname,
                      const tcXMLAttributes& attrs) override
    {
        if (++m_nStarts == m_nAt)
        {
            g_bNoMemoryForXMLReader = true;
            throw std::bad_alloc();
        }
        tcEventLog::startElement(uri, localname, qname, attrs);
    }

private:
    const int m_nAt;
    int m_nStarts = 0;
};
}

// Without memory for the text of its failure, a parse still fails with a
// reason, and the parser's thread ends with it instead of ending the program
// (early, and once many blocks wait between the threads); the validating
// scanner's road says the same.
TEST(XMLReaderThread, AParseThatRunsOutOfMemoryFailsWithItsReason)
{
    const std::string sDir = qtest::MakeTempDir("xml-no-memory");
    const std::string sText = Memory(40000);
    const std::string sThreaded = sDir + "/m.tmx", sValidated = sDir + "/m-v.tmx";
    qtest::WriteFile(sThreaded, WithLine(sText, "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\">"));
    qtest::WriteFile(sValidated, WithLine(sText, "<!DOCTYPE tmx SYSTEM \"tmx14.dtd\" []>"));
    ASSERT_TRUE(tcXMLReader::ReadsWithoutDTD(tFromUTF8(sThreaded)));
    ASSERT_FALSE(tcXMLReader::ReadsWithoutDTD(tFromUTF8(sValidated)));
    for (const std::string& sPath : {sThreaded, sValidated})
        for (int nAt : {1, 5000, 150000})
        {
            SCOPED_TRACE(sPath + " " + std::to_string(nAt));
            tcXMLReader reader;
            tcMemoryExhauster handler(nAt);
            const std::wstring sWidePath = tFromUTF8(sPath);
            tsXMLParseOutcome outcome;
            bool bThrew = false;
            try
            {
                outcome = reader.Parse(sWidePath, handler);
            }
            catch (...)
            {
                bThrew = true;
            }
            g_bNoMemoryForXMLReader = false;
            EXPECT_FALSE(bThrew);
            EXPECT_EQ(outcome.eKind, tsXMLParseOutcome::FAILED);
            EXPECT_EQ(tToUTF8(outcome.sMessage), "XML parse stopped: out of memory");
        }
}
