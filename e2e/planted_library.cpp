// A library that a test leaves beside a program under a name the system does not have: a
// program that loads only system libraries never loads it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
