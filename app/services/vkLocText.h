// The interface text of a catalogue key, as the dialogs use it: tLocText,
// which the library's catalogue engine provides.
#pragma once

#include "languages/vkLocalisation.h"
