#pragma once

// The exit code of a run ended by a console control event: the system's
// status for a console program ended by Ctrl+C (STATUS_CONTROL_C_EXIT).
constexpr unsigned long CONTROL_EXIT_CODE = 0xC000013A;

// The console control handler's work for `event` (a CTRL_*_EVENT code): for
// Ctrl+C, Ctrl+Break, closing the console, log-off and shut-down, runs the
// active Termination's cleanups and ends the process with CONTROL_EXIT_CODE,
// or, once the run is complete, writes its result and ends it with 0.
// Returns false, doing nothing, for any other event.
bool end_on_console_control(unsigned long event);
