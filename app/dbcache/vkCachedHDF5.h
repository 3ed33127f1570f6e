// The few HDF5 operations the local cache of database documents needs, over
// plain 64-bit identifiers, so that HDF5's headers stay in one unit.
//
// Every dataset of a cache file has one form: an opaque datatype of 1-byte
// elements and a one-dimensional dataspace of the byte count; its contents
// are a binary stream of the core's stream primitives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An HDF5 identifier; 0 (or negative) means none.
typedef int64_t tHDF5ID;

// True when the link exists under the group or file.
bool HDF5CheckIfFileExists(tHDF5ID hParent, const char* sName);
// Stores the bytes as the dataset, replacing a link of that name.
bool WriteBinaryStream(tHDF5ID hParent, const char* sName, const void* pData, size_t nSize);
// The whole contents of the dataset.
bool ReadBinaryStream(tHDF5ID hParent, const char* sName, std::vector<unsigned char>& aData);
// Logs every entry of HDF5's error stack, then clears it.
void HDF5ReportErrors();

// False with the reason when the HDF5 library the program runs with is not
// the series it was built for.
bool tHDF5VersionUsable(std::wstring& sWhy);
// Creates a new file (never over an existing one); groups use dense link
// storage from their first link, which keeps tens of thousands of datasets
// per group cheap. 0 on failure.
tHDF5ID tHDF5CreateFile(const std::string& sPath);
// Opens an existing file read-write; 0 on failure.
tHDF5ID tHDF5OpenFile(const std::string& sPath);
bool tHDF5Flush(tHDF5ID hFile);
void tHDF5CloseFile(tHDF5ID& hFile);
tHDF5ID tHDF5CreateGroup(tHDF5ID hParent, const char* sName);
tHDF5ID tHDF5OpenGroup(tHDF5ID hParent, const char* sName);
void tHDF5CloseGroup(tHDF5ID& hGroup);
bool tHDF5Unlink(tHDF5ID hParent, const char* sName);
// The link names of the group in the order HDF5 gives them.
bool tHDF5LinkNames(tHDF5ID hGroup, std::vector<std::string>& aNames);
