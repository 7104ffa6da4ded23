// SPDX-License-Identifier: MIT
//
// DLL entry point of kavmir.dll. The library keeps no per-process or
// per-thread state that needs setting up or tearing down here.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/,
                    LPVOID /*reserved*/) {
  return TRUE;
}
