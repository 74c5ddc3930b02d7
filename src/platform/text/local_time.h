#pragma once

#include <ctime>

// The calendar time of `t` in the local time zone.
std::tm local_time(std::time_t t);
