// Imports GetTickCount64, which Windows XP lacks, for the .exe check to refuse.
#include <windows.h>

int main()
{
    return static_cast<int>(GetTickCount64() % 2);
}
