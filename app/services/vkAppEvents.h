// The program's own events, beside the library's model events.
#pragma once

class tcEvent;

// The attribute by which entry lists are indexed changed: (null, the new
// tcAttribute or null).
extern tcEvent Evt_ChangeIndexBy;
// Raised after the interface fonts changed in the options: (frame, null).
extern tcEvent Evt_OptionsFontsChanged;
