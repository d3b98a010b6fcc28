#pragma once
// What a window manager sends a window when its close button is pressed (WM_DELETE_WINDOW),
// for tests on a virtual display that runs none. Apart from the tests' own sources: the X
// headers' macros clash with theirs.

// False when the display cannot be opened.
bool CloseByWindowManager(unsigned long window);
