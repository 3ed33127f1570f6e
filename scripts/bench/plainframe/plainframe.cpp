// The start-up benchmark's baseline: a plain toolkit program, built apart
// from the library and linked with the toolkit alone. Its frame, shown,
// writes "PAINTED" to the file BENCH_SHOWN_FILE names at its first paint
// and "IDLE" when the toolkit then first has nothing left to do; with
// BENCH_TIMER set it runs a 100 ms timer.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdlib>
#include <fstream>

class tcPlainApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "plain", wxDefaultPosition, wxSize(780, 585));
        pFrame->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            event.Skip();
            if (!m_bPainted)
                Mark("PAINTED");
            m_bPainted = true;
        });
        pFrame->Show(true);
        if (std::getenv("BENCH_TIMER"))
        {
            m_timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
            m_timer.Start(100);
        }
        return true;
    }

    bool ProcessIdle() override
    {
        const bool bMore = wxApp::ProcessIdle();
        if (m_bPainted && !m_bIdle && !bMore && !HasPendingEvents())
        {
            m_bIdle = true;
            Mark("IDLE");
        }
        return bMore;
    }

private:
    static void Mark(const char* sWhat)
    {
        if (const char* s = std::getenv("BENCH_SHOWN_FILE"))
        {
            std::ofstream out(s, std::ios::app);
            out << sWhat << "\n";
        }
    }

    wxTimer m_timer;
    bool m_bPainted = false;
    bool m_bIdle = false;
};

wxIMPLEMENT_APP(tcPlainApp);
