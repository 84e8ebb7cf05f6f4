#pragma once

// Whether there is a desktop to show the preview window on.
bool have_display();
