// Opening a saved benchmark document in the program's frame, as a user
// would: the frame shown, the file opened, the windows given time to settle;
// or a generated one in a section window of its own.
#pragma once

#include "vkBenchTermbase.h"

#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "shell/KelvoniLexFrm.h"
#include "section/Section.h"
#include "services/vkWindowList.h"

#include <wx/app.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace qbench
{
// The frame with the document open and at least one section window; the
// file is removed once read. Null, after printing why, when it did not open.
inline CFrameWindow* tOpenInFrame(const char* sBench, const std::string& sPath8)
{
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    CFrameWindow* pFrame = new CFrameWindow("bench", wxPoint(0, 0), wxSize(1000, 700));
    pFrame->Show();
    std::wstring sName(sPath8.begin(), sPath8.end());
    pFrame->OpenDocument(sName, true, false);
    unlink(sPath8.c_str());
    tcDocument* pDoc = g_App.GetDoc();
    if (!pDoc || !pDoc->GetDictionary() || tGetNumWQWindows() == 0)
    {
        std::printf("%s: the document did not open\n", sBench);
        return nullptr;
    }
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    return pFrame;
}

// A generated termbase in doc, made the program's document, and a section
// window of its first section in the frame, settled.
inline CSection* tOpenTermbaseWindow(CFrameWindow* pFrame, tcDocument& doc, const tsTermbaseOptions& o)
{
    BuildTermbase(doc, o);
    g_App.AppSetDoc(&doc);
    auto* pSection = static_cast<tcLanguage*>(doc.GetSection(0));
    CSection* pWindow = new CSection(pFrame, wxID_ANY, &doc, pSection);
    tAddWQWindow(pWindow);
    pWindow->SetSize(0, 0, 900, 600);
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    return pWindow;
}

// Closes a window tOpenTermbaseWindow opened and empties its document.
inline void tCloseTermbaseWindow(CSection* pWindow, tcDocument& doc)
{
    tRemoveWQWindow(pWindow);
    pWindow->OnWindowClosing();
    delete pWindow;
    g_App.AppSetDoc(nullptr);
    doc.DeleteDoc();
    doc.ClearDeleted();
}
}
