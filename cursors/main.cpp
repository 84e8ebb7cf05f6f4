#include <allegro.h>

#include "run.h"

int main() { return run_cursors(); }
END_OF_MAIN()
