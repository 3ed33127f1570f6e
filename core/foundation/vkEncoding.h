// Text encodings: the table of 8-bit encodings and the converters.
#pragma once

// Start-up and shut-down hooks of the encoding helpers.
void tInitEncodingLib();
void tDoneEncodingLib();
