// The main frame's command identifiers and id ranges, the program's own
// global events and the other static state defined beside the frame's
// command table.
#pragma once

#include "services/vkCommandDesc.h"

class tcEvent;

// Single command ids of the frame (menus, accelerators, toolbar, posted
// commands).
enum : int
{
    ID_FRAME_WINDOW = 500,
    ID_QUIT = 5006,
    ID_HELP_ABOUT = 5014,
    ID_PREFERENCES = 5022,
    ID_FILE_NEW = 26002,
    ID_FILE_CLOSE = 26003,
    ID_FILE_SAVE = 26004,
    ID_FILE_BACKUP = 26009,
    ID_FILE_COMPARE = 26010,
    ID_FILE_COMPARE_TEXT = 26011,
    ID_FILE_MULTIDOC = 26012,
    ID_EDIT_FIND = 26030,
    ID_EDIT_RESTORE = 26031,
    ID_EDIT_REPLACE = 26032,
    ID_EDIT_NEXT_FILTER_MATCH = 26033,
    ID_TAG_ENTRY = 26034,
    ID_TAG_COMMAND_FIRST = 26035,
    ID_TAG_COMMAND_LAST = 26045,
    ID_SHOW_TAGGED = 26046,
    ID_VIEW_STATUSBAR = 26062,
    ID_WINDOW_EXPANDED_VIEW = 26206,
    ID_WINDOW_ALWAYS_ON_TOP = 26207,
    ID_HELP_AUTOUPDATE = 26342,
    ID_TIMER_FRAME = 26983,
    ID_DOC_STATUS_UPDATE = 26984,
    ID_HAMBURGER_MENU = 26985,
    ID_TIMER_USER_IDLE = 26986,
    ID_TIMER_EDIT_EVENTS = 26987,
    ID_ENTRY_REVERSE = 26990,
    ID_ENTRY_REVERSE_SECTION = 26991,
};

// Inclusive id ranges; a handler takes (id - first) as its index.
enum : int
{
    ID_MRU_FIRST = 26014,
    ID_MRU_LAST = 26029,
    ID_TOOLS_PLUGIN_FIRST = 26115,
    ID_TOOLS_PLUGIN_LAST = 26194,
    ID_IO_OPEN_FIRST = 26343,
    ID_IO_OPEN_LAST = 26470,
    ID_IO_SAVEAS_FIRST = 26471,
    ID_IO_SAVEAS_LAST = 26598,
    ID_IO_IMPORT_FIRST = 26599,
    ID_IO_IMPORT_LAST = 26726,
    ID_IO_EXPORT_FIRST = 26727,
    ID_IO_EXPORT_LAST = 26854,
    ID_IO_EXPORT_ENTRY_FIRST = 26855,
    ID_IO_EXPORT_ENTRY_LAST = 26982,
};

// The program's own events; each name text is its identifier.
// (sender or null, null): the main toolbar is rebuilt.
extern tcEvent Evt_SpecialTypesChanged;
// (document manager, document), before the document object is deleted.
extern tcEvent Evt_DeleteDoc;
// (document manager, document), after the document's CreateDoc.
extern tcEvent Evt_CreateDoc;
// (frame, IO), before the IO is detached.
extern tcEvent Evt_DeleteIO;
// (frame, null)
extern tcEvent Evt_OptionsLayoutChanged;
// (frame or controller, null)
extern tcEvent Evt_PreviewOptionChanged;

// The frame's id-to-call bindings; empty, cleared at exit.
extern tcInterfaceCallMap g_InterfaceCallMap;
// Every binding map that command dispatch consults; the frame appends
// g_InterfaceCallMap when it is built.
extern std::vector<tcInterfaceCallMap*> g_apInterfaceCallMaps;

// The user guide, relative to the program's folder, blanks escaped.
extern const wchar_t* const g_sUserGuidePath;
