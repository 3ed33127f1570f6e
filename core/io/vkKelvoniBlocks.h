// The contents of the document blocks "Users" and "Masks" (the block framing
// {GUID, version, name, size, data} belongs to the native file).
//
// Users block, content version 3 (1 and 2 are read too):
//   int32 content version; bool user management on; bool open without
//   logon allowed; int32 next user ID; int32 user count; per user:
//   int32 ID, bool purged, string name, string description, string full
//   name (version >= 2), string password (the stored form the user model
//   holds, never clear text), int32 IDs of revoked privilege types ended by
//   an int32 0, string packed field privileges (version >= 3).
// Masks block, content version 1:
//   int32 1; int32 style-set count; per set: int32 mask count; per mask:
//   int32 list ID, int32 item count, that many int32 item IDs.
// bool is one byte (non-zero true); strings are int32-counted UTF-16LE.
#pragma once

#include "foundation/vkGUID.h"

class tcDocument;
class wxInputStream;
class wxOutputStream;

// Block GUIDs in storage order, and the block names.
extern const _tGUID g_UsersBlockGUID; // AE5D8C4FBFD4EF47B2C7C08140D4D296
extern const _tGUID g_MasksBlockGUID; // 1EA23DE356E39441891D789CC4200CF1
extern const wchar_t* const g_sUsersBlockName; // "Users"
extern const wchar_t* const g_sMasksBlockName; // "Masks"

enum : int
{
    USERS_BLOCK_CONTENT_VERSION = 3,
    MASKS_BLOCK_CONTENT_VERSION = 1,
};

// Writes the users block content of the document's user manager.
void SaveBlock_Users(wxOutputStream* pStream, tcDocument* pDoc);
// Appends the users of a users block to the document's user manager. A
// block of an unknown content version changes nothing; reading ends where
// the block's bytes end. nSize is not used.
void ReadBlock_Users(wxInputStream* pStream, unsigned nSize, tcDocument* pDoc);

// Writes the masks of every style set.
void SaveBlock_Masks(wxOutputStream* pStream, tcDocument* pDoc);
// Appends the stored masks to the document's existing style sets (read the
// DTD-and-styles section first). Unknown lists and items are dropped.
// nSize is not used.
void ReadBlock_Masks(wxInputStream* pStream, unsigned nSize, tcDocument* pDoc);
