#pragma once

// Makes a console that shows what the program prints read it as UTF-8, as
// every message is written, and hands it each message whole (Windows'
// console starts in the old code page, and its C runtime writes to it in
// pieces). Called first thing in main, before anything is printed.
void show_utf8_on_console();

// Whether the program's stderr is a terminal (a console on Windows), where
// a line can be rewritten in place.
bool stderr_is_terminal();
