// A document that tries to run script in the preview, which carries the
// link token: through its custom toolbar, an entry's text and its style
// texts. Shown in the real section window with the web view; the attack
// reads the token from the page's own command links and follows a Lua
// command link that would write a marker file.
#include "../../support/vkSectionFixture.h"

#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "preview/vkHTMLClean.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"
#include "vkScreenshot.h"
#include "../../support/NodeTestSupport.h"
#include "../../support/vkLoopbackPeer.h"
#include "../../support/vkTestSupport.h"

#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

extern bool g_bPreviewXML;

namespace
{
bool WaitFor(const std::function<bool()>& fDone, int nMs = 20000)
{
    wxStopWatch watch;
    while (!fDone())
    {
        if (watch.Time() > nMs)
            return false;
        qtest::PumpEvents(20);
    }
    return true;
}

std::string BodyText(CSection* p) { return p->m_pHtml->RunScriptWithResult("document.body.innerText"); }

bool Exists(const std::string& sPath)
{
    struct stat st;
    return stat(sPath.c_str(), &st) == 0;
}

class HostilePage : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        g_nHTMLProvider = 2;
        Lua_Init();
        tScriptTrustReset();
        tScriptTrustSetAllowWithoutUser(true);
        m_sMarker = m_sDir + "/marker";
        // Reads the token from the page's own links and follows a Lua
        // command with it, at once and on the user's next move.
        m_sAttack = "var a = document.querySelector('a[href*=wqt]'); if (a) { location.href = "
                    "'vantor://LUA_CMD_wqcmdsep_io.open(\\'" +
                    m_sMarker + "\\',\\'w\\'):close()?wqt=' + a.href.split('wqt=')[1]; }";
    }
    void TearDown() override
    {
        tScriptTrustReset();
        tcSectionTest::TearDown();
    }
    // The section window on the fixture with apple selected, once shown.
    CSection* OpenShown()
    {
        qtest::tcExportFixture& f = Doc();
        OpenFrame(std::string(), wxSize(1100, 760));
        CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
        p->UpdateLayout();
        p->SetSelectedEntry(f.Find(f.pSection1, L"apple")->GetID());
        EXPECT_TRUE(WaitFor([&] { return BodyText(p).find("cherry") != std::string::npos; }))
            << BodyText(p) << "\n" << p->m_sPreviewHTML;
        // Time for scripts, timers and error handlers of the page.
        qtest::PumpEvents(1500);
        return p;
    }
    // The user's own click at the middle of the element that the script
    // finds (it gives "r", the element's box, or null); false when there is
    // none.
    bool ClickOn(CSection* p, const std::string& sFindBox)
    {
        const std::string sAt = p->m_pHtml->RunScriptWithResult(
            sFindBox + "; r ? Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2) : ''");
        if (sAt.find(',') == std::string::npos)
            return false;
        const wxPoint at = p->m_pHtml->GetWindow()->ClientToScreen(
            wxPoint(std::atoi(sAt.c_str()), std::atoi(sAt.c_str() + sAt.find(',') + 1)));
        m_pFrame->Raise();
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        qtest::PumpEvents(100);
        sim.MouseClick();
        return true;
    }
    void ExpectNothingRan()
    {
        EXPECT_FALSE(Exists(m_sMarker));
        EXPECT_EQ(std::string::npos, qtest::ReadFile(m_sLog).find("LUA_CMD:")) << qtest::ReadFile(m_sLog);
    }
    std::string m_sMarker;
    std::string m_sAttack;
};
} // namespace

TEST_F(HostilePage, TheCustomToolbarShowsItsFormattingButRunsNoScript)
{
    const std::string sHTML = "<b>mine</b><script>" + m_sAttack + "</script><img src=\"nothing\" onerror=\"" +
                              m_sAttack + "\"><a id=\"jl\" href=\"javascript:" + m_sAttack +
                              "\">go</a><svg><a href=\"javascript:1\"><text>t</text></a></svg>";
    qtest::tcExportFixture& f = Doc();
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Preview", L"CustomPreviewToolbar",
                                       wxString::FromUTF8("function main() return [==[" + sHTML + "]==] end").ToStdWstring());
    CSection* p = OpenShown();
    EXPECT_NE(std::string::npos, p->m_sPreviewHTML.find("<b>mine</b>"));
    EXPECT_EQ(std::string::npos, p->m_sPreviewHTML.find("onerror"));
    EXPECT_EQ(std::string::npos, p->m_sPreviewHTML.find("javascript:"));
    // The page's policy is in force: its own scripts carry the nonce.
    EXPECT_EQ("1", p->m_pHtml->RunScriptWithResult(
                       "document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]') ? 1 : 0"));
    ExpectNothingRan();
    if (const char* sShot = std::getenv("QUARN_HOSTILE_SHOT"))
        qtest::SaveScreenshot(sShot);

    // The user's own click on a command link of the page still works.
    const bool bXMLBefore = g_bPreviewXML;
    ASSERT_TRUE(ClickOn(p, "var r = null; for (var a of document.querySelectorAll('a')) if (a.textContent == 'xml') "
                           "r = a.getBoundingClientRect()"));
    EXPECT_TRUE(WaitFor([&] { return g_bPreviewXML != bXMLBefore; }, 5000));
    g_bPreviewXML = bXMLBefore;
    ExpectNothingRan();
}

TEST_F(HostilePage, ScriptInAnEntrysTextAndInStyleTextsStaysText)
{
    qtest::tcExportFixture& f = Doc();
    const std::wstring sHostile = wxString::FromUTF8("<script>" + m_sAttack + "</script><img src=x onerror=\"" +
                                                     m_sAttack + "\">")
                                      .ToStdWstring();
    f.AddSense(f.Find(f.pSection1, L"apple"), sHostile.c_str());
    tcStyleAttribute* pLemmaStyle = f.pStyles->FindAttributeStyle(f.pEntryElement, f.pLemma);
    ASSERT_NE(pLemmaStyle, nullptr);
    pLemmaStyle->sBeforeI = sHostile;
    pLemmaStyle->sAfterO = L"<svg onload=\"" + wxString::FromUTF8(m_sAttack).ToStdWstring() + L"\"></svg>";
    pLemmaStyle->sHTMLStyle = L"\"><img src=x onerror=\"" + wxString::FromUTF8(m_sAttack).ToStdWstring() + L"\">";
    // A content override replaces a whole element's text.
    tcStyleElement* pSenseStyle = f.pStyles->FindElementStyle(f.pSenseElement);
    ASSERT_NE(pSenseStyle, nullptr);
    pSenseStyle->m_sContentOverride = L"<iframe srcdoc=\"<script>" + wxString::FromUTF8(m_sAttack).ToStdWstring() +
                                      L"</script>\"></iframe>";
    CSection* p = OpenShown();
    // Shown as the text it is.
    EXPECT_NE(std::string::npos, BodyText(p).find("<script>var a")) << BodyText(p);
    EXPECT_NE(std::string::npos, BodyText(p).find("<iframe srcdoc")) << BodyText(p);
    ExpectNothingRan();
}

// A document never trusted, whose values hold another site's frame, a
// local page and media names that leave the media folder, shown in the real
// window: nothing reaches another program and the page asks no host for
// anything, not even when something in the view tries to follow the local
// page.
TEST_F(HostilePage, AFrameALocalPageAndOutsideMediaStartNothingAndLoadNothing)
{
    qtest::tcFakeProgram xdg("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sOpened = xdg.Dir() + "/opened.txt";
    qtest::tcLoopbackPeer logger;
    // The local page follows program links and the logger by itself.
    const std::string sLocal = m_sDir + "/local.html";
    qtest::WriteFile(sLocal, "<html><head><meta http-equiv=\"refresh\" content=\"0;url=vantor://STATS_SAVE\">"
                             "</head><body><script>location.href = 'vantor://ShowDocumentInfo'; "
                             "fetch('" + logger.URL("/from-local") + "');</script>"
                             "<img src=\"" + logger.URL("/img-local") + "\"></body></html>");
    qtest::tcExportFixture& f = Doc();
    tcAttribute* pVideo = qnode::AddAttr(f.pEntryElement, 60, ATTR_CDATA, ATTRDEF_VIDEOFILE, nullptr, nullptr, L"Video");
    tcAttribute* pSound = qnode::AddAttr(f.pEntryElement, 61, ATTR_CDATA, ATTRDEF_SOUNDFILE, nullptr, nullptr, L"Sound");
    for (tcAttribute* pAttr : {pVideo, pSound})
    {
        auto* pStyle = new tcStyleAttribute;
        pStyle->pElement = f.pEntryElement;
        pStyle->pAttribute = pAttr;
        f.pStyles->AddStyle(pStyle);
        f.pStyles->GetOrder()->AddElementOrderAttribute(f.pEntryElement, pAttr, true);
    }
    // Made after its attributes, so that it can hold them.
    tcEntry* pApple = f.AddEntry(f.pSection1, L"apricot");
    pApple->SetAttributeS(pVideo, wxString::FromUTF8("<iframe src=\"" + logger.URL("/frame") + "\"></iframe>").wc_str());
    pApple->SetAttributeS(pSound, L"../tmp/run-me.mp3.desktop");
    f.doc.GetProperties()->SetProperty(
        tTYPE_STRING, L"Preview", L"CustomPreviewToolbar",
        wxString::FromUTF8("function main() return [==[<a id=\"fl\" href=\"file://" + sLocal +
                           "\">local</a><iframe src=\"" + logger.URL("/tframe") + "\"></iframe>]==] end")
            .ToStdWstring());
    CSection* p = OpenShown();
    p->SetSelectedEntry(pApple->GetID());
    EXPECT_TRUE(WaitFor([&] { return BodyText(p).find("apricot") != std::string::npos; })) << BodyText(p);
    qtest::PumpEvents(1500);
    if (const char* sShot = std::getenv("QUARN_HOSTILE_FRAME_SHOT"))
        qtest::SaveScreenshot(sShot);
    EXPECT_EQ(std::string::npos, p->m_sPreviewHTML.find("<iframe")) << p->m_sPreviewHTML;
    EXPECT_EQ(std::string::npos, p->m_sPreviewHTML.find("local.html")) << p->m_sPreviewHTML;
    EXPECT_EQ(std::string::npos, p->m_sPreviewHTML.find("vantor://../tmp")) << p->m_sPreviewHTML;
    // The frame's address is a plain link the user may follow.
    EXPECT_NE(std::string::npos, p->m_sPreviewHTML.find("<a href=\"" + logger.URL("/frame") + "\">"))
        << p->m_sPreviewHTML;
    // Something in the view itself goes for the local page: refused.
    const std::string sBefore = p->m_pHtml->RunScriptWithResult("document.location.href");
    p->m_pHtml->RunScript("location.href = 'file://" + sLocal + "'", "test");
    qtest::PumpEvents(1500);
    // The preview may have been rebuilt meanwhile, into a page of its own.
    const std::string sAfter = p->m_pHtml->RunScriptWithResult("document.location.href");
    EXPECT_EQ(std::string::npos, sAfter.find(sLocal)) << sAfter;
    EXPECT_TRUE(sAfter == sBefore || sAfter.find("/wqTmp") != std::string::npos) << sBefore << " -> " << sAfter;
    EXPECT_FALSE(Exists(sOpened)) << qtest::ReadFile(sOpened);
    EXPECT_EQ(0u, logger.NumRequests()) << (logger.NumRequests() ? logger.Requests()[0].sTarget : "");
    EXPECT_EQ(std::string::npos, qtest::ReadFile(m_sLog).find("ShowDocumentInfo")) << qtest::ReadFile(m_sLog);
    ExpectNothingRan();
}

// The page holds entries and the program's folders: nothing in it loads
// from elsewhere, and no form sends it anywhere, not even on the user's
// own click.
TEST_F(HostilePage, RemoteImagesAndAFormOfTheToolbarLoadNothingAndSendNothing)
{
    qtest::tcFakeProgram xdg("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sOpened = xdg.Dir() + "/opened.txt";
    qtest::tcLoopbackPeer logger;
    const std::string sHTML =
        "<img src=\"" + logger.URL("/img") + "\"><img srcset=\"" + logger.URL("/srcset") + " 1x\">"
        "<video poster=\"" + logger.URL("/poster") + "\"></video><input type=\"image\" src=\"" + logger.URL("/input") +
        "\"><audio autoplay src=\"" + logger.URL("/audio") + "\"></audio><a href=\"" + logger.URL("/link") +
        "\" ping=\"" + logger.URL("/ping") + "\">p</a><form action=\"" + logger.URL("/form") +
        "\"><textarea name=\"t\"></textarea><input type=\"submit\" id=\"send\" value=\"Send it\"></form>";
    qtest::tcExportFixture& f = Doc();
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Preview", L"CustomPreviewToolbar",
                                       wxString::FromUTF8("function main() return [==[" + sHTML + "]==] end").ToStdWstring());
    CSection* p = OpenShown();
    ASSERT_NE(std::string::npos, p->m_sPreviewHTML.find("<textarea")) << p->m_sPreviewHTML;
    EXPECT_EQ(std::string::npos, p->m_sPreviewHTML.find("ping=")) << p->m_sPreviewHTML;
    ASSERT_TRUE(ClickOn(p, "var r = document.getElementById('send').getBoundingClientRect()"));
    qtest::PumpEvents(1500);
    if (const char* sShot = std::getenv("QUARN_HOSTILE_FORM_SHOT"))
        qtest::SaveScreenshot(sShot);
    std::string sAsked;
    for (const auto& r : logger.Requests())
        sAsked += r.sTarget + " ";
    EXPECT_EQ(0u, logger.NumRequests()) << sAsked;
    EXPECT_FALSE(Exists(sOpened)) << qtest::ReadFile(sOpened);
    ExpectNothingRan();
}

TEST(HTMLClean, DocumentHTMLKeepsItsFormattingAndLosesEveryScript)
{
    struct tsCase
    {
        const char* sIn;
        const char* sOut;
    };
    const tsCase aCases[] = {
        {"<b>bold</b> <i class=\"x\">it</i>", "<b>bold</b> <i class=\"x\">it</i>"},
        {"a<script>alert(1)</script>b", "ab"},
        {"a<SCRIPT type=x>alert(1)</SCRIPT >b", "ab"},
        {"a<script>never closed", "a"},
        {"<img src=x onerror=alert(1)>", "<img src=\"x\">"},
        {"<img src=x ONERROR = 'alert(1)' alt='a\"b'>", "<img src=\"x\" alt=\"a&quot;b\">"},
        {"<a href=\"javascript:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\" jav&#x09;ascr&#105;pt&colon;alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\"java&unknown;script:x\">j</a>", "<a>j</a>"},
        {"<a href=\"JaVaScRiPt:x\">j</a>", "<a>j</a>"},
        {"<a href=\"vbscript:x\">v</a>", "<a>v</a>"},
        {"<a href=\"data:text/html,<script>x</script>\">d</a>", "<a>d</a>"},
        {"<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">"},
        {"<img src=\"data:image/svg+xml,<svg onload=x>\">", "<img>"},
        // The program's own links and local pages never come from a document.
        {"<a href=\"vantor://jump?x=1&amp;y=2\" title=\"t\">v</a>", "<a title=\"t\">v</a>"},
        {"<a href=\"file:///tmp/p.html\">f</a><img src=\" FILE:/x.png\">", "<a>f</a><img>"},
        {"<a href=\"&#118;antor://ShowDocumentInfo\">v</a>", "<a>v</a>"},
        {"<a href=\"https://example.org/?file:x\">h</a>", "<a href=\"https://example.org/?file:x\">h</a>"},
        // No escape, image set or address of any spelling in a style.
        {"<b style=\"color:#000;background:u\\72l(http://e/)\">t</b>", "<b>t</b>"},
        {"<b style=\"background:image-set('http://e/' 1x)\">t</b>", "<b>t</b>"},
        {"<b style=\"background:-webkit-image-set('http://e/' 1x)\">t</b>", "<b>t</b>"},
        {"<b style=\"background:URL (http://e/)\">t</b>", "<b>t</b>"},
        {"<b style=\"color:#a00;font-weight:bold\">t</b>", "<b style=\"color:#a00;font-weight:bold\">t</b>"},
        {"<iframe srcdoc=\"<script>x</script>\"></iframe>after", "after"},
        {"<object data=x></object><embed src=x>", ""},
        {"<meta http-equiv=refresh content=\"0;url=vantor://x\"><base href=\"http://e/\">t", "t"},
        {"<style>a[href*=wqt]{background:url(http://e/)}</style>t", "t"},
        {"<div style=\"background:url(http://e/)\">t</div>", "<div>t</div>"},
        {"<svg><set attributeName=href to=\"javascript:x\"/><text>t</text></svg>", "<text>t</text>"},
        {"<!-- <script>x</script> -->t<!DOCTYPE x><?php x ?>", "t"},
        {"1 < 2 > 0 <3", "1 &lt; 2 &gt; 0 &lt;3"},
        {"<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>t", "<img src=\"x\">\"&gt;t"},
        {"<p title=\"</p><script>x</script>\">t</p>", "<p title=\"&lt;/p&gt;&lt;script&gt;x&lt;/script&gt;\">t</p>"},
        {"<scr\x01ipt>x</scr\x01ipt>t", "xt"},
        {"<br/><br />", "<br /><br />"},
        {"<img src=x", ""},
        {"<a xlink:href=\"x\" formaction=\"y\">t</a>", "<a>t</a>"},
        {"<a href=\"https://example.org/\" PING=\"https://e/p\">t</a>", "<a href=\"https://example.org/\">t</a>"},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(tCleanDocumentHTML(c.sIn), c.sOut) << c.sIn;
}

TEST(HTMLClean, APageWithoutAPolicyIsSealedWithANonceOnItsScripts)
{
    std::string sPage = "<html><head><title>t</title><script src=\"a.js\"></script></head><body>"
                        "<script>x()</script><scripts></body></html>";
    tSealHTMLPage(sPage);
    const size_t nMeta =
        sPage.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'nonce-");
    ASSERT_NE(std::string::npos, nMeta) << sPage;
    EXPECT_EQ(nMeta, sPage.find("<head>") + 6);
    const std::string sNonce = sPage.substr(sPage.find("'nonce-") + 7, 32);
    EXPECT_NE(std::string::npos, sPage.find("<script nonce=\"" + sNonce + "\" src=\"a.js\">")) << sPage;
    EXPECT_NE(std::string::npos, sPage.find("<script nonce=\"" + sNonce + "\">x()")) << sPage;
    EXPECT_NE(std::string::npos, sPage.find("<scripts>"));
    // Sealed once; another page gets another nonce.
    const std::string sSealed = sPage;
    tSealHTMLPage(sPage);
    EXPECT_EQ(sSealed, sPage);
    std::string sOther = "<p>x</p>";
    tSealHTMLPage(sOther);
    EXPECT_EQ(std::string::npos, sOther.find(sNonce));
    EXPECT_EQ(0u, sOther.find("<head><meta http-equiv=\"Content-Security-Policy\""));
}
