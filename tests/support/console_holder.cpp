// Keeps the console it is started in until it is told to go: says it is there
// with one byte on standard output, then waits for its standard input to end.
// A test process joins that console meanwhile (tests/support/pseudo_console.h).
#include <cstdio>

int main() {
    std::fputc('R', stdout);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
