#pragma once

// The ASCII character that stands for an ISO 8859-1 one (0xA0 to 0xFF) in a
// character set that lacks it: a letter without its accent, a sign by its
// likeness, '?' where there is none; '?' for the controls 0x80 to 0x9F. ASCII
// is returned as it is.
char plain_character(unsigned char latin1);
