// The settings keys of the document server and its client.
// Paths and keys are exact and case-sensitive: stored settings files rely
// on them.
#pragma once

#include "settings/vkSettingKey.h"

// ---- Option set: declared right before first use

inline constexpr tsSettingKey SK_Server_Network_Port{L"/Server/Network", L"Port", tTYPE_INTEGER, L"80", tMETATYPE_UNSPECIFIED,
    L"Port of the document server"};
inline constexpr tsSettingKey SK_Server_Log_ServerLogBaseFilename{L"/Server/Log", L"ServerLogBaseFilename", tTYPE_STRING, L"ServerLog", tMETATYPE_UNSPECIFIED,
    L"Base name of the server log"};
inline constexpr tsSettingKey SK_Server_Log_VisibleLogging{L"/Server/Log", L"VisibleLogging", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L""};
inline constexpr tsSettingKey SK_Server_Permissions_GuestAllowEntryList{L"/Server/Permissions", L"GuestAllowEntryList", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Guests may list entries"};
inline constexpr tsSettingKey SK_Server_Permissions_GuestAllowSearchByID{L"/Server/Permissions", L"GuestAllowSearchByID", tTYPE_BOOL, L"OFF", tMETATYPE_UNSPECIFIED,
    L"Guests may search by ID"};
inline constexpr tsSettingKey SK_wqClient_Server{L"/wqClient", L"Server", tTYPE_STRING, L"localhost", tMETATYPE_UNSPECIFIED,
    L"Host of the document server"};
inline constexpr tsSettingKey SK_wqClient_Port{L"/wqClient", L"Port", tTYPE_STRING, L"80", tMETATYPE_UNSPECIFIED,
    L""};
