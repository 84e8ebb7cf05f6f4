#pragma once

// Makes a console that shows what the program prints read it as UTF-8, as
// every message is written (Windows' console starts in the old code page).
// Called first thing in main.
void show_utf8_on_console();
