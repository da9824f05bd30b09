// The programs' entry. The class library's main() calls WinMain, which each program defines,
// and then ends the class library while the toolkit it lives on is whole.
#pragma once

#include "windef.h"

using HINSTANCE = void*;

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
