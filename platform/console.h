#pragma once

// Makes a console that shows what the program prints read it as UTF-8, as
// every message is written (Windows' console starts in the old code page).
// Called first thing in main.
void show_utf8_on_console();

// Whether the program's stderr is a terminal (a console on Windows), where
// a line can be rewritten in place.
bool stderr_is_terminal();
