// The HDF5 side of the local cache: files, groups, links and the opaque
// byte datasets. The only unit that includes HDF5's headers.
#include "dbcache/vkCachedHDF5.h"

#include "foundation/vkLog.h"

#include <hdf5.h>

#include <type_traits>

// Stores and fetches named blocks of bytes in HDF5 files through a small set of functions that
// hide the library's types behind 64-bit identifiers. A caller creates or opens a file, then its
// groups, and passes either identifier as the parent for writing, reading, unlinking or listing.
// Create and open functions turn the library's negative failure values into 0, which the other
// functions reject as a parent. The only state they share is HDF5's own error stack, which the
// byte-block, lookup and listing functions log and empty when they fail.
static_assert(std::is_same<hid_t, int64_t>::value, "the cache keeps HDF5 identifiers as 64-bit integers");

namespace
{
void tLogNarrow(const std::string& s) { tcLog::LogStr(s, true); }

std::wstring tFromUTF8(const char* s) { return s ? wxString::FromUTF8(s).ToStdWstring() : std::wstring(); }
}

// One line per entry of the error stack: class, major and minor message.
herr_t HDF5LogErrorEntry(unsigned, const H5E_error2_t* pError, void*)
{
    if (!pError)
        return 0;
    // The buffers start zeroed and the calls are told one byte less than their size, so the text
    // stays terminated and a failed lookup logs as an empty string.
    std::vector<char> aClass(65535, 0), aMajor(65535, 0), aMinor(65535, 0);
    H5Eget_class_name(pError->cls_id, aClass.data(), aClass.size() - 1);
    H5Eget_msg(pError->maj_num, nullptr, aMajor.data(), aMajor.size() - 1);
    H5Eget_msg(pError->min_num, nullptr, aMinor.data(), aMinor.size() - 1);
    vkLog(L"HDF5 Error: [%s] [%s] [%s]", tFromUTF8(aClass.data()).c_str(), tFromUTF8(aMajor.data()).c_str(),
          tFromUTF8(aMinor.data()).c_str());
    return 0;
}

herr_t HDF5CollectLinkName(hid_t, const char* sName, const H5L_info_t*, void* pData)
{
    // Returning 0 lets the iteration go on; a positive value would stop it early.
    static_cast<std::vector<std::string>*>(pData)->push_back(sName ? sName : "");
    return 0;
}

void HDF5ReportErrors()
{
    // Walking upward starts at the innermost function that detected the error and ends at the
    // library call the program made.
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, &HDF5LogErrorEntry, nullptr);
    // Emptied so that a later report does not repeat these entries.
    H5Eclear2(H5E_DEFAULT);
}

// Tests for a link inside the parent, not for a file on disk. False means either absent or a
// failed lookup; only the log tells the two apart.
bool HDF5CheckIfFileExists(tHDF5ID hParent, const char* sName)
{
    if (hParent < 1)
    {
        tLogNarrow("HDF5CheckIfFileExists failed, hParent failed <= 0");
        HDF5ReportErrors();
        return false;
    }
    const htri_t n = H5Lexists(hParent, sName, H5P_DEFAULT);
    if (n < 0)
    {
        tLogNarrow("HDF5CheckIfFileExists failed (return value " + std::to_string(n) + ")");
        HDF5ReportErrors();
        return false;
    }
    return n == 1;
}

bool WriteBinaryStream(tHDF5ID hParent, const char* sName, const void* pData, size_t nSize)
{
    if (hParent <= 0)
    {
        tLogNarrow("WriteBinaryStream failed, hParent <= 0");
        HDF5ReportErrors();
        return false;
    }
    // The old link goes first because creating a dataset under a name in use fails, and the new
    // block may have another length. From here on the earlier content can no longer be reached by
    // this name.
    if (HDF5CheckIfFileExists(hParent, sName) && H5Ldelete(hParent, sName, H5P_DEFAULT) < 0)
    {
        tLogNarrow("WriteBinaryStream failed, unlink < 0");
        HDF5ReportErrors();
        return false;
    }
    // Opaque elements of one byte keep the bytes as they are, without conversion: a block of 5
    // bytes becomes 5 elements.
    const hid_t hType = H5Tcreate(H5T_OPAQUE, 1);
    if (hType < 0)
    {
        tLogNarrow("WriteBinaryStream failed, hTypeId < 0");
        HDF5ReportErrors();
        return false;
    }
    // An empty stream still makes a dataset (of one dimension 0).
    const hsize_t nDim = nSize;
    const hid_t hSpace = H5Screate_simple(1, &nDim, nullptr);
    if (hSpace <= 0)
    {
        H5Tclose(hType);
        tLogNarrow("WriteBinaryStream failed, hSize <= 0");
        HDF5ReportErrors();
        return false;
    }
    const hid_t hSet = H5Dcreate2(hParent, sName, hType, hSpace, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    if (hSet <= 0)
    {
        H5Sclose(hSpace);
        H5Tclose(hType);
        tLogNarrow("WriteBinaryStream failed, hWrite <= 0");
        HDF5ReportErrors();
        return false;
    }
    // With nSize 0 nothing is written and pData is not touched, so it may be null.
    const herr_t e = nSize ? H5Dwrite(hSet, hType, H5S_ALL, H5S_ALL, H5P_DEFAULT, pData) : 0;
    H5Dclose(hSet);
    H5Sclose(hSpace);
    H5Tclose(hType);
    if (e < 0)
    {
        tLogNarrow("H5Dwrite failed, hWrite < 0");
        HDF5ReportErrors();
        return false;
    }
    return true;
}

// Returns true with an empty vector for an empty dataset; a failure also leaves the vector empty,
// so callers must look at the result.
bool ReadBinaryStream(tHDF5ID hParent, const char* sName, std::vector<unsigned char>& aData)
{
    aData.clear();
    auto fail = [](const char* s) {
        tLogNarrow(s);
        HDF5ReportErrors();
        return false;
    };
    if (hParent < 1)
        return fail("ReadBinaryStream failed, hParent <= 0");
    const hid_t hSet = H5Dopen2(hParent, sName, H5P_DEFAULT);
    if (hSet < 0)
        return fail("ReadBinaryStream failed, hRead < 0");
    const hid_t hType = H5Tcreate(H5T_OPAQUE, 1);
    if (hType < 0)
    {
        H5Dclose(hSet);
        return fail("ReadBinaryStream failed, hTypeId < 0");
    }
    const hid_t hSpace = H5Dget_space(hSet);
    // The point count equals the byte count only because elements are one byte, which the type
    // check below makes sure of before the buffer is sized.
    const hssize_t n = hSpace < 0 ? -1 : H5Sget_simple_extent_npoints(hSpace);
    // The stored type must be the cache's own: a dataset of another element
    // size would be read past its end.
    const hid_t hStored = H5Dget_type(hSet);
    const bool bOwnType = hStored >= 0 && H5Tget_class(hStored) == H5T_OPAQUE && H5Tget_size(hStored) == 1;
    if (hStored >= 0)
        H5Tclose(hStored);
    if (hSpace < 0 || n < 0 || !bOwnType)
    {
        if (hSpace >= 0)
            H5Sclose(hSpace);
        H5Tclose(hType);
        H5Dclose(hSet);
        return fail("ReadBinaryStream failed, hSize < 0");
    }
    aData.resize(static_cast<size_t>(n));
    const herr_t e = n ? H5Dread(hSet, hType, H5S_ALL, H5S_ALL, H5P_DEFAULT, aData.data()) : 0;
    H5Dclose(hSet);
    H5Sclose(hSpace);
    H5Tclose(hType);
    if (e < 0)
    {
        aData.clear();
        return fail("ReadBinaryStream failed, H5Dread failed < 0");
    }
    return true;
}

bool tHDF5VersionUsable(std::wstring& sWhy)
{
    unsigned nMajor = 0, nMinor = 0, nRelease = 0;
    if (H5get_libversion(&nMajor, &nMinor, &nRelease) < 0)
    {
        sWhy = L"the HDF5 library does not tell its version";
        return false;
    }
    // Major and minor must match the headers, while the release may differ: built for 1.10, a
    // 1.10.7 library passes and 1.12.0 is refused.
    if (nMajor != H5_VERS_MAJOR || nMinor != H5_VERS_MINOR)
    {
        sWhy = L"the HDF5 library is " + std::to_wstring(nMajor) + L"." + std::to_wstring(nMinor) + L"." +
               std::to_wstring(nRelease) + L", the program was built for " + std::to_wstring(H5_VERS_MAJOR) + L"." +
               std::to_wstring(H5_VERS_MINOR);
        return false;
    }
    return true;
}

tHDF5ID tHDF5CreateFile(const std::string& sPath)
{
    // Exclusive creation fails when the path already exists, so an existing file is never
    // overwritten here.
    const hid_t hFile = H5Fcreate(sPath.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT);
    return hFile < 0 ? 0 : hFile;
}

tHDF5ID tHDF5OpenFile(const std::string& sPath)
{
    const hid_t hFile = H5Fopen(sPath.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    return hFile < 0 ? 0 : hFile;
}

bool tHDF5Flush(tHDF5ID hFile) { return hFile > 0 && H5Fflush(hFile, H5F_SCOPE_GLOBAL) >= 0; }

void tHDF5CloseFile(tHDF5ID& hFile)
{
    if (hFile > 0)
        H5Fclose(hFile);
    // Zeroed so that a second close does nothing. Under the default access settings the file stays
    // open underneath until the groups opened from it are closed too.
    hFile = 0;
}

tHDF5ID tHDF5CreateGroup(tHDF5ID hParent, const char* sName)
{
    if (hParent <= 0)
        return 0;
    // Dense storage from the first link: the old symbol-table form slows
    // down badly with a dataset per entry.
    const hid_t hList = H5Pcreate(H5P_GROUP_CREATE);
    if (hList >= 0)
        H5Pset_link_phase_change(hList, 0, 0);
    // Without a property list the group is still made, with the default storage.
    const hid_t hGroup = H5Gcreate2(hParent, sName, H5P_DEFAULT, hList >= 0 ? hList : H5P_DEFAULT, H5P_DEFAULT);
    if (hList >= 0)
        H5Pclose(hList);
    return hGroup < 0 ? 0 : hGroup;
}

tHDF5ID tHDF5OpenGroup(tHDF5ID hParent, const char* sName)
{
    // Looking first makes a missing group a quiet 0 instead of a library error.
    if (hParent <= 0 || !HDF5CheckIfFileExists(hParent, sName))
        return 0;
    const hid_t hGroup = H5Gopen2(hParent, sName, H5P_DEFAULT);
    return hGroup < 0 ? 0 : hGroup;
}

void tHDF5CloseGroup(tHDF5ID& hGroup)
{
    if (hGroup > 0)
        H5Gclose(hGroup);
    hGroup = 0;
}

bool tHDF5Unlink(tHDF5ID hParent, const char* sName)
{
    // Removes the name from the parent; a name that is not there gives false.
    return hParent > 0 && H5Ldelete(hParent, sName, H5P_DEFAULT) >= 0;
}

bool tHDF5LinkNames(tHDF5ID hGroup, std::vector<std::string>& aNames)
{
    aNames.clear();
    if (hGroup <= 0)
        return false;
    hsize_t nIndex = 0;
    // Native order is whatever is fastest for the library, so callers cannot count on sorted
    // names. After a failure the vector may hold the names collected so far.
    if (H5Literate(hGroup, H5_INDEX_NAME, H5_ITER_NATIVE, &nIndex, &HDF5CollectLinkName, &aNames) < 0)
    {
        HDF5ReportErrors();
        return false;
    }
    return true;
}
