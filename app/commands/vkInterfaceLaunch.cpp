/*
 * Connects small named interfaces to the corpus program, web search, section window navigation and
 * clipboard, and manages browser windows inside the program. The first two classes answer string
 * calls directly; the others only register functions in a tcInterfaceLambda, which runs them on
 * variant calls. tOpenBrowser ties each window to a named module, and the two must be kept in step
 * when either goes away.
 */
#include "commands/vkInterfaceLaunch.h"

#include "commands/vkInterfaceFrameCommands.h"
#include "commands/vkSectionNavigation.h"
#include "services/vkToolPlugins.h"
#include "services/vkFrameFace.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkMemory.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWebSearch.h"

#include <wx/window.h>

bool tcInterfaceLaunch::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>&)
{
    if (sMethod == "wqCorpus")
        return tLaunch_wqCorpus();
    if (sMethod == "wqCorpusLinked")
        return tLaunch_wqCorpusLinked();
    return false;
}

bool tcInterfaceWebsearch::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    // Any method name is accepted and passed on as the engine key; without a term nothing is
    // searched.
    if (!asArgs.empty())
        tWebSearchTestNew(asArgs[0], tFromUTF8(sMethod));
    return true;
}

tcInterfaceWindowCommands::tcInterfaceWindowCommands()
{
    AddCall("SectionWindowFirst", &SectionWindowFirst);
    AddCall("SectionWindowLast", &SectionWindowLast);
    AddCall("SectionWindowNext", &SectionWindowNext);
    AddCall("SectionWindowPrevious", &SectionWindowPrevious);
}

void tAddClipboardMethods(tcInterfaceLambda* pInterface)
{
    if (!pInterface)
        return;
    pInterface->AddCallWithArgs("Copy", [](const std::vector<tcVariant>& aArgs) {
        // A first argument of another kind is ignored, though the caller still gets true from the
        // interface.
        if (!aArgs.empty() && aArgs[0].GetKind() == tcVariant::KIND_TEXT)
            tCopyTextToClipboard(aArgs[0].GetText());
    });
}

void tOpenBrowser(const std::string& sURL)
{
    tcDebugInfo debug("tOpenBrowser");
    vkLog(L"tOpenBrowser");
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame || !pFrame->GetModuleManager())
        return;
    tcModuleManager* pManager = pFrame->GetModuleManager();
    const std::string sName = "browser:" + sURL;
    // The name is the key, so the old module goes before the new one is added; otherwise
    // FindByName could meet two of the same name. Addresses are compared as exact text.
    if (tcModule* pOld = pManager->FindByName(sName))
        pManager->Cleanup(pOld);
    const std::wstring sAddress = tFromUTF8(sURL);
    wxWindow* pWindow = pFrame->OpenPageWindow(sAddress, 800, 600);
    auto* pModule = new tcModule_wxWindow(sName, pWindow);
    // A window the user closes is gone: its module must not delete it again.
    pWindow->Bind(wxEVT_DESTROY, [pWindow, sName](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events of child windows travel up to this handler too; without this test a
        // closing child would detach the page window.
        if (event.GetEventObject() != pWindow)
            return;
        tiFrameFace* pOwner = tFrameFace();
        // The module is looked up again by name because it may have been removed meanwhile, and a
        // captured pointer would then dangle. Comparing the window keeps a newer module of the
        // same name untouched.
        if (pOwner && pOwner->GetModuleManager())
            if (auto* p = dynamic_cast<tcModule_wxWindow*>(pOwner->GetModuleManager()->FindByName(sName)))
                if (p->m_pWindow == pWindow)
                    p->m_pWindow = nullptr;
    });
    pManager->AddModule(pModule);
}
