// The upload of a publishing run's command files: the program-wide upload
// queue, the progress window that follows it and the wait for it at
// shut-down.
#pragma once

#include <string>

class tcWorkQueue;
class CDlgQueueProgress;

// The queue all uploads run on, one worker; null until the first upload.
extern tcWorkQueue* g_pUploadWorkQueue;
// The progress window of the uploads under way, or null.
extern CDlgQueueProgress* g_pQueueProgressDialog;

// Returns once no upload progress window is open, keeping the interface
// alive meanwhile.
void tWaitForExistingExportToFinish();

// Whether an upload to the address would send a password in clear over the
// network: a password, plain http and a host that is not the loopback.
bool tOnlineUploadIsCleartext(const std::wstring& sURL, const std::wstring& sPassword);

// The sender constant the receiving script checks, from /Exporters/
// OnlinePublishing Magic (the shipped default when unset).
std::string tOnlinePublishingMagic();
// Declares the Magic setting in the option set (start-up).
void tDeclareOnlinePublishingMagic();

// Connect and stall limits of one upload, in seconds, so that a peer that
// stops answering cannot hold the shut-down wait for ever (tests shorten
// them).
struct tsOnlineUploadLimits
{
    int nConnectSeconds = 30;
    int nStallSeconds = 120;
};
tsOnlineUploadLimits& tOnlineUploadLimits();

// Packs one command file into sZip as the entry "commands.sql" at level 9;
// false (and no archive left) when it is missing, empty or unreadable.
bool tPackOnlineCommandFile(const std::wstring& sFile, const std::wstring& sZip);
