/*
 * Converts a time to local calendar time through localtime_s.
 */
#include "platform/text/local_time.h"

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_s(&local, &t);
    return local;
}
