#pragma once

#include <stdlib.h>
#include <time.h>

// Makes the local time zone UTC for the rest of the test program.
inline void use_utc_time_zone() {
#ifdef _WIN32
    _putenv_s("TZ", "UTC");
    _tzset();
#else
    setenv("TZ", "UTC", 1);
    tzset();
#endif
}
