#pragma once

// Whether a move line extrudes (steps the extruder and writes its E) or only travels.
enum class Motion { EXTRUDE, TRAVEL };
