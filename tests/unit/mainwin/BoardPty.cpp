// The terminal tests' board end of a pseudo-terminal serves the main window's tests as well.
#include "../terminal/BoardPty.cpp"
