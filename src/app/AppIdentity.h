#pragma once
// The program's name, title and version as the application object carries them (window
// titles, the About box, the settings folder).

// Call once, right after the application object is made.
void SetApplicationIdentity();
