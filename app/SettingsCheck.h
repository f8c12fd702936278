#pragma once
// Start-up check of the settings file. A damaged file would make every setting read fail with no
// word on what is wrong, so it is reported once, naming the file and the line, and the operator
// either moves it aside (kept under a ".damaged" name) and goes on with the defaults, or quits.

// True when start-up goes on; false when the operator chose to quit (the file is left untouched).
bool CheckSettingsFile();
