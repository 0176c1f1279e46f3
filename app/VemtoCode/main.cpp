#include <cstdio>

// The desktop window is not part of this build yet; the program says so and ends cleanly.
int main()
{
    std::puts("VemtoCODE: the desktop window is not built yet; run scripts/test.sh to exercise the foundation.");
    return 0;
}
