// CSection is the editing window of one language section of the open
// document (or of the whole document for one-list document types). The
// frame creates, sizes and destroys it; the window never moves itself.
#pragma once

#include "shell/vkWindowList.h"

class CFrameWindow;
class CSectionList;
class tcDocument;
class tcNode;

class CSection : public CWQWindow
{
public:
    // pSection is the language section node, or the document root for a
    // one-window document. Logs "Section window opened: <name>, <n> entries".
    CSection(CFrameWindow* pFrame, wxWindowID nID, tcDocument* pDoc, tcNode* pSection);
    ~CSection() override;

    int GetWindowType() override;
    void OnWQSetFocus() override;
    tcDocument* GetDocument() const { return m_pDoc; }
    // The node the window was made for.
    tcNode* GetSectionNode() const { return m_pSection; }

private:
    CFrameWindow* m_pFrame;
    tcDocument* m_pDoc;
    tcNode* m_pSection;
    // Child windows, owned by the toolkit.
    wxWindow* m_pTitle = nullptr;
    CSectionList* m_pList = nullptr;
};
