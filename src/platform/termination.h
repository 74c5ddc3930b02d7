#pragma once

// What a termination signal (SIGINT, SIGTERM, SIGHUP) does before it ends the
// process with exit code 128 + the signal's number: remove the temporary file
// in progress, if any, and put the terminal back as it was.

// Installs the handlers. Call once the terminal is set up.
void install_termination_handlers();

// Names the temporary file to remove on a signal; null forgets it. The text is copied.
void set_termination_temp_path(const char* path);

// Remembers the terminal modes of `fd` as they are now, to restore them on a signal.
void remember_terminal_state(int fd);

// The bytes to write to the terminal, before its modes are restored, to undo
// the full-screen set-up. The text is copied.
void set_terminal_reset_sequence(const char* sequence);

// Forgets the terminal state (once it has been restored normally).
void forget_terminal_state();
