// A real main frame whose save a test may replace, to count or refuse saves
// without writing the document anywhere.
#pragma once

#include "shell/KelvoniLexFrm.h"

#include <functional>

class tcTestFrame : public CFrameWindow
{
public:
    using CFrameWindow::CFrameWindow;

    // The frame's own save while fnSave is empty.
    bool Save() override { return fnSave ? fnSave() : CFrameWindow::Save(); }

    std::function<bool()> fnSave;
};
