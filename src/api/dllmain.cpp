// SPDX-License-Identifier: MIT
// Entry point of zelmar.dll. The library keeps no per-process or per-thread
// state that needs setting up, and unloading must not touch the context (the
// host stops it before it unloads us), so every notification just succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
