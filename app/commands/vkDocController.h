// CDocController: the per-document commands. The controller makes one when
// a document is created and deletes it when the document is deleted.
#pragma once

#include "scripting/vkInterfaces.h"

#include <vector>

class CFrameWindow;
class tcDocument;

class CDocController
{
public:
    virtual ~CDocController() = default;
    void Init(CFrameWindow* pFrame, tcDocument* pDoc)
    {
        m_pFrame = pFrame;
        m_pDoc = pDoc;
    }
    // Runs before deletion, while the (emptied) document still exists.
    virtual void Cleanup() {}
    // A numbered document signal; none is handled yet.
    virtual void OnSignal(int /*nSignal*/, void* /*pObject*/) {}
    // Command 6 selects the style set whose index is the first argument (0
    // when none) and fires Evt_StylesChanged when it changed; an index that
    // is no style set of the document is logged and ignored. Other commands
    // do nothing.
    void DoDocCommand(int nCommand, const std::vector<tcVariant>& aArgs);

    tcDocument* GetDoc() const { return m_pDoc; }

protected:
    CFrameWindow* m_pFrame = nullptr;
    tcDocument* m_pDoc = nullptr;
};
