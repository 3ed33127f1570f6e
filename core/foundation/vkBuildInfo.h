// When the library was built, in the compiler's __DATE__ and __TIME__ forms.
#pragma once

const char* tGetBuildDate();
const char* tGetBuildTime();
