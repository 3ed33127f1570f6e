/*
 * Ties a sort plug-in's live object to its GUID, name and configuration bytes, and carries that
 * set to and from a file. Init makes the sort object that the configuration calls work on, so it
 * comes before them. The stored bytes follow the object: after initialising it, they are replaced
 * by what it writes itself. Saving renders the object again into memory and goes through a
 * temporary file. Loading checks the header, the sizes and the plug-in in turn before a method is
 * created, and a document may then take it over.
 */
#include "model/vkSortMethod.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkStream.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkSort.h"
#include "model/vkDocument.h"
#include "languages/vkSortRegistry.h"

#include <wx/defs.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstdio>
#include <cstring>

// Zeroed so that GetID gives defined bytes before Init has run.
tcSortMethod::tcSortMethod() { std::memset(&m_ID, 0, sizeof m_ID); }

tcSortMethod::~tcSortMethod() { delete m_pSort; }

void tcSortMethod::Init(const _tGUID& id)
{
    m_ID = id;
    m_pSort = g_pSortRegistry ? g_pSortRegistry->AllocateSortMethod(id) : nullptr;
}

void tcSortMethod::SetName(const wchar_t* sName)
{
    // The flag keeps a null name apart from an empty one, which the string alone could not do.
    m_bHasName = sName != nullptr;
    m_sName = sName ? sName : L"";
}

void tcSortMethod::RenameSortMethod(const wchar_t* sName) { SetName(sName ? sName : L""); }

void tcSortMethod::SetCfgData(const void* pBlock, unsigned nSize)
{
    const unsigned char* p = static_cast<const unsigned char*>(pBlock);
    // A null pointer or a zero size empties the stored block.
    if (p && nSize)
        m_aCfg.assign(p, p + nSize);
    else
        m_aCfg.clear();
}

bool tcSortMethod::InitUsingCfgData(const void* pBlock, unsigned nSize)
{
    SetCfgData(pBlock, nSize);
    if (!m_pSort)
        return false;
    // The sort reads a copy: the stored block is replaced below.
    std::vector<unsigned char> aCopy(m_aCfg);
    // An empty block is passed as null with size 0.
    int nResult = m_pSort->InitializeSort(aCopy.empty() ? nullptr : aCopy.data(), static_cast<unsigned>(aCopy.size()));
    // Done whatever the sort answered, so the stored block matches the object even when the result
    // is false.
    UpdateCfgData();
    return nResult == 1;
}

void tcSortMethod::UpdateCfgData()
{
    // Without a sort object the stored block stays as it is.
    if (!m_pSort)
        return;
    wxMemoryOutputStream out;
    m_pSort->SaveCfgBlock(&out);
    size_t n = static_cast<size_t>(out.GetLength());
    m_aCfg.assign(n, 0);
    if (n)
        out.CopyTo(m_aCfg.data(), n);
}

namespace
{
void tShowFileError(wxWindow* pParent, const char* sKey)
{
    if (!pParent)
        return;
    tPromptMessageBox(g_LocEngine.FindTranslation(sKey), g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"),
                      wxOK | wxICON_ERROR, wxOK);
}
}

bool tSaveSortPlugin(const std::wstring& sPath, tcSortMethod* pMethod, wxWindow* pParent)
{
    if (!pMethod || !pMethod->GetSort() || sPath.empty())
    {
        tShowFileError(pParent, "FILE_COULD_NOT_SAVE");
        return false;
    }
    // Rendered in memory first, because the file holds the block's size before its bytes. The
    // block comes from the live object, not from the stored copy.
    wxMemoryOutputStream block;
    pMethod->GetSort()->SaveCfgBlock(&block);
    std::vector<unsigned char> aBlock(static_cast<size_t>(block.GetLength()));
    if (!aBlock.empty())
        block.CopyTo(aBlock.data(), aBlock.size());

    // Written beside the target and renamed over it, so a failure keeps the
    // old file.
    wxString sTemp = wxString(sPath) + L".tmp";
    // Set inside the inner scope, whose end destroys the stream before the file is renamed or
    // removed.
    bool bOk;
    {
        // Failures are reported here; the stream's own log message would
        // open a dialog of the toolkit.
        wxLogNull noLog;
        wxFileOutputStream out(sTemp);
        bOk = out.IsOk();
        if (bOk)
        {
            Str_WriteInt32(&out, g_nSortFileMagic);
            Str_WriteInt32(&out, g_nSortFileVersion);
            out.Write(&pMethod->GetID(), 16);
            Str_WriteString(&out, pMethod->GetName());
            // With a name of 3 units the size lands at offset 34 (24 + 4 + 6) and the block at 38.
            Str_WriteInt32(&out, static_cast<int>(aBlock.size()));
            if (!aBlock.empty())
                out.Write(aBlock.data(), aBlock.size());
            // Close counts too, since buffered bytes may fail to reach the disk only then.
            bOk = out.IsOk() && out.Close();
        }
    }
    if (bOk)
        bOk = std::rename(tToUTF8(sTemp.ToStdWstring()).c_str(), tToUTF8(sPath).c_str()) == 0;
    if (!bOk)
    {
        std::remove(tToUTF8(sTemp.ToStdWstring()).c_str());
        tShowFileError(pParent, "FILE_COULD_NOT_SAVE");
    }
    return bOk;
}

tcSortMethod* tReadSortPluginFile(const std::wstring& sPath, wxWindow* pParent, teSortFileResult* pResult)
{
    tcLog::LogStr("tLoadSortPlugin", true);
    tcDebugInfo dbg("tLoadSortPlugin");
    teSortFileResult eDummy;
    // Lets the code below set a result without testing pResult each time.
    teSortFileResult& eResult = pResult ? *pResult : eDummy;

    wxLogNull noLog;  // failures are reported below, not by the stream
    wxFileInputStream in(sPath);
    if (sPath.empty() || !in.IsOk())
    {
        eResult = SORTFILE_CANNOT_OPEN;
        tShowFileError(pParent, "FILE_COULD_NOT_OPEN");
        return nullptr;
    }
    // The version is read only when the magic matched.
    if (Str_ReadInt32(&in) != g_nSortFileMagic || Str_ReadInt32(&in) != g_nSortFileVersion)
    {
        eResult = SORTFILE_NOT_A_SORT_FILE;
        return nullptr;
    }
    _tGUID id;
    std::memset(&id, 0, sizeof id);
    in.Read(&id, 16);
    bool bGuidOk = in.LastRead() == 16;
    std::wstring sName = Str_ReadString(&in).ToStdWstring();
    int nSize = Str_ReadInt32(&in);
    // Bounds the size before memory is reserved: a size of 4000 with 12 bytes left is damage.
    // Bytes after the block are tolerated.
    wxFileOffset nLeft = in.GetLength() - in.TellI();
    std::vector<unsigned char> aBlock;
    if (bGuidOk && nSize >= 0 && nLeft >= 0 && nSize <= nLeft)
    {
        aBlock.resize(static_cast<size_t>(nSize));
        if (nSize)
            in.Read(aBlock.data(), aBlock.size());
        // With size 0 nothing was read here, so LastRead still tells of an earlier read and must
        // not count.
        if (in.LastRead() != aBlock.size() && nSize)
            bGuidOk = false;
    }
    else
        bGuidOk = false;
    if (!bGuidOk)
    {
        vkLogError(L"tLoadSortPlugin: Damaged sort method file (%s)", sPath.c_str());
        eResult = SORTFILE_DAMAGED;
        tShowFileError(pParent, "FILE_COULD_NOT_OPEN");
        return nullptr;
    }
    // Tested before the method is created, so this failure leaves nothing to delete.
    if (!g_pSortRegistry || !g_pSortRegistry->IsSortPluginRegistered(id))
    {
        eResult = SORTFILE_UNKNOWN_PLUGIN;
        tShowFileError(pParent, "SORTMETHOD_UNKNOWN_PLUGIN");
        return nullptr;
    }
    tcSortMethod* pMethod = new tcSortMethod;
    // Init goes first because InitUsingCfgData needs the sort object; its re-sort answer is not
    // used here.
    pMethod->Init(id);
    pMethod->SetName(sName.c_str());
    pMethod->InitUsingCfgData(aBlock.empty() ? nullptr : aBlock.data(), static_cast<unsigned>(aBlock.size()));
    eResult = SORTFILE_OK;
    return pMethod;
}

tcSortMethod* tLoadSortPlugin(const std::wstring& sPath, tcDocument* pDoc, wxWindow* pParent)
{
    // Tested before reading, so that a method is not created without a document to own it.
    if (!pDoc)
    {
        tcLog::LogStr("tLoadSortPlugin", true);
        return nullptr;
    }
    tcSortMethod* pMethod = tReadSortPluginFile(sPath, pParent);
    if (pMethod)
        pDoc->AddSortMethod(pMethod);
    return pMethod;
}
