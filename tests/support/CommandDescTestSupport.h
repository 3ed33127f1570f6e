// What the tests of the message boxes, popup, menus and linked controls
// share: a recording interface, log capture, PNG files and event waits.
#pragma once

#include "vkDisplayInputLock.h"
#include "vkLogCapture.h"
#include "vkTestSupport.h"

#include "scripting/vkInterfaces.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// tcRecordingInterface records every call, string or variant form, with its
// method and arguments.
class tcRecordingInterface : public tcInterface
{
public:
    struct tsCall
    {
        std::string sMethod;
        bool bVariant = false;
        std::vector<std::wstring> asArgs;
        std::vector<tcVariant> aVarArgs;
    };

    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override
    {
        m_aCalls.push_back({sMethod, false, asArgs, {}});
        return true;
    }
    tcVariant ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs) override
    {
        m_aCalls.push_back({sMethod, true, {}, aArgs});
        return tcVariant(true);
    }

    std::vector<tsCall> m_aCalls;
};

// Writes a PNG of one colour and size; the size tells the files apart.
inline void tWritePNG(const std::string& sPath, int nSize, unsigned char r = 200, unsigned char g = 40,
                      unsigned char b = 40)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(nSize, nSize);
    image.SetRGB(wxRect(0, 0, nSize, nSize), r, g, b);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(sPath), wxBITMAP_TYPE_PNG)) << sPath;
}

// Handles events, idle time included, until the condition holds or nMs
// passed.
inline bool tWaitFor(const std::function<bool()>& fDone, int nMs = 20000)
{
    return qtest::PumpUntil(
        [&] {
            // Idle time, in which the toolkit deletes destroyed windows.
            if (wxTheApp)
                wxTheApp->ProcessIdle();
            return fDone();
        },
        nMs);
}

// The same pixels (both invalid counts as the same).
inline bool tSameBitmap(const wxBitmap& a, const wxBitmap& b)
{
    if (!a.IsOk() || !b.IsOk())
        return a.IsOk() == b.IsOk();
    if (a.GetSize() != b.GetSize())
        return false;
    wxImage ia = a.ConvertToImage(), ib = b.ConvertToImage();
    return std::equal(ia.GetData(), ia.GetData() + ia.GetWidth() * ia.GetHeight() * 3, ib.GetData());
}

