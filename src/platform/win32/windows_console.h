#pragma once

#include <memory>

#include "platform/console.h"

// The console behind two console handles (HANDLE values: those of a console
// made for a test); open_terminal_console is this on the standard input and
// output handles. Null when either is not a console handle.
std::unique_ptr<Console> open_console_on(Termination& termination, void* input, void* output);

// The character a screen cell is drawn with: its ISO 8859-1 byte as the code
// point of the same value ('?' for a control character), or for a cell with
// grid-line bits the box-drawing character of its frame shape.
wchar_t drawn_character(const ScreenBuffer& screen, int column, int row);

// The console attribute a screen cell is drawn with: its own without the
// grid-line bits, which the box-drawing characters replace.
unsigned short drawn_attribute(const Cell& cell);
