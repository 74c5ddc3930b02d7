/*
 * Converts a time to local calendar time with the reentrant localtime_r.
 */
#include "platform/text/local_time.h"

std::tm local_time(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}
