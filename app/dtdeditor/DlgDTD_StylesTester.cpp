// The random actions of the style pages for the editor's stress tester, and
// the opening of the editor in styles mode for the command layer.
#include "dtdeditor/DlgDTD.h"
#include "dtdeditor/DlgDTD_Styles.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "gui/vkStressTestControls.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "services/vkAssertReports.h"
#include "services/vkPrivileges.h"
#include "services/vkServiceHooks.h"

#include <wx/app.h>

namespace
{
// Alphabets of the random texts.
const wchar_t s_sOpening[] = L"([{<'\"= &;,.`\u25C6\u2022\u2043\u25E6\u2765";
const wchar_t s_sClosing[] = L")]}>'\"= &;,.`\u25C6\u2022\u2043\u25E6\u2765";
const wchar_t s_sSeparators[] = L"'\"= &;,.`\u25C6\u2022\u2043\u25E6\u2765";
// Any six characters from this set or the next form a valid hex colour. Digits up to 5 keep each
// foreground channel at 0x55 or less, while letters from A keep each background channel at 0xAA or
// more, so random text stays dark on light.
const wchar_t s_sForeground[] = L"012345";
const wchar_t s_sBackground[] = L"ABCDEF";
} // namespace

// Registers one random action per control. The actions find their controls by the bare id numbers
// given here, which must match the ids of the pages: 9939, 9943, 9947 and 9951, for example, are
// the four ID_BORDER_STYLE_ values of the borders tab.
void InitTester_Styles(tcStressTest_DlgDTD* pTester)
{
    tcDebugInfo debug("InitTester_Styles");
    tcLog::LogStr("InitTester_Styles", true);
    if (!pTester)
        return;
    wxWindow* pDlg = pTester->m_pDlg;
    tcActionList& list = pTester->GetActionList();
    auto List = [&](int nID, const char* sName) {
        list.AddAction(static_cast<unsigned>(nID), 1, sName, "tcAction_wxListCtrlRandomSelect",
                       new tcAction_wxListCtrlRandomSelect(pDlg, nID));
    };
    auto Text = [&](int nID, const char* sName, int nMin, int nMax, const wchar_t* sAlphabet) {
        list.AddAction(static_cast<unsigned>(nID), 1, sName, "tcActionRandomText",
                       new tcActionRandomText(pDlg, nID, nMin, nMax, sAlphabet));
    };
    auto Choice = [&](int nID, const char* sName) {
        list.AddAction(static_cast<unsigned>(nID), 1, sName, "tcActionRandomChoiceSelect",
                       new tcActionRandomChoiceSelect(pDlg, nID));
    };
    List(10599, "List_StyleSetsList");
    List(9901, "List_Order");
    List(9899, "ListOrder_StyleSets");
    List(9905, "List_StyleSets");
    List(9907, "List_Styles");
    List(9963, "List_Masks");
    List(9962, "ListMasks_StyleSets");
    Text(9918, "Text_BeforeI", 0, 2, s_sOpening);
    Text(9920, "Text_BeforeO", 0, 2, s_sOpening);
    Text(9928, "Text_BeforeG", 0, 2, s_sOpening);
    Text(9919, "Text_AfterI", 0, 2, s_sClosing);
    Text(9921, "Text_AfterO", 0, 2, s_sClosing);
    Text(9929, "Text_AfterG", 0, 2, s_sClosing);
    Text(9930, "Text_Between", 0, 2, s_sSeparators);
    // Six is both the lower and the upper bound, since the colour buttons show a colour only for a
    // text of exactly six characters.
    Text(9922, "Text_ColourF", 6, 6, s_sForeground);
    Text(9923, "Text_ColourB", 6, 6, s_sBackground);
    Choice(9908, "Choice_FontFace");
    Choice(9909, "Choice_FontSize");
    Choice(9910, "Choice_Bold");
    Choice(9911, "Choice_Italics");
    Choice(9912, "Choice_Underline");
    Choice(9913, "Choice_Superscript");
    Choice(9914, "Choice_Subscript");
    Choice(9915, "Choice_SmallCaps");
    Choice(9916, "Choice_AllCaps");
    Choice(9947, "Choice_Top_Style");
    Choice(9939, "Choice_Left_Style");
    Choice(9943, "Choice_Right_Style");
    Choice(9951, "Choice_Bottom_Style");
}

// Puts the opening of the editor behind a hook, so that callers need not know the dialog class.
// The hook returns false when no dialog was shown, and true once it has been closed, whatever the
// user did in it.
void tInstallStylesDialogHook()
{
    tServiceHooks().Commands.fOpenStylesDialog = [](tcDocument* pDoc, tcElement* pElement, int nWidth, int nHeight) {
        // The null test must stay first, because the privilege check is made against the document.
        if (!pDoc || !tUserHasPrivilege(100, pDoc))
            return false;
        // A stress test drives its own dialogs; this one would wait for a
        // user.
        if (tStressTestsRunning())
        {
            vkLog(L"OpenStylesDialog: not during a stress test");
            return false;
        }
        if (!tPromptMayShowModal())
        {
            vkLog(L"OpenStylesDialog: no user to show the styles editor to");
            return false;
        }
        // Without an element type the editor opens on the entry type.
        if (!pElement && pDoc->GetDTD())
            pElement = pDoc->GetDTD()->GetElementByID(4);
        // The dialog lives on the stack and ShowModal blocks, so the caller gets its answer only
        // after the editor has closed.
        CDlgDTD dlg(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, pDoc, wxSize(nWidth, nHeight), 1, pElement);
        dlg.ShowModal();
        return true;
    };
}
