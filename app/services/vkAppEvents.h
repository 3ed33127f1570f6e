// The program's own events, beside the library's model events.
#pragma once

class tcEvent;

// The attribute by which entry lists are indexed changed: (null, the new
// tcAttribute or null).
extern tcEvent Evt_ChangeIndexBy;
