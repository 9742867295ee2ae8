// The word that the program's own command-line tools (the TIFF tool and the JPEG 2000
// encoder of the program folder) expect as their first argument from the program that
// starts them; a tool started without it does nothing. It marks the caller, it is no
// secret.
#pragma once

constexpr const char* XToolCallerWord = "velmor";
