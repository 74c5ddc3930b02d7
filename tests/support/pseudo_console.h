#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A console of its own for a test on Windows, where the test program may have
// none (under ctest and wine it has none): a pseudo console, without a window,
// which this process joins in place of the one it had, standard handles
// included. Key events are written into its input; its screen reads back.
class PseudoConsole {
public:
    // A console of `columns` x `rows`, as a terminal window of that size gives.
    explicit PseudoConsole(short columns = 130, short rows = 30);
    // Leaves the console and closes it, and gives back the standard handles.
    ~PseudoConsole();
    PseudoConsole(const PseudoConsole&) = delete;
    PseudoConsole& operator=(const PseudoConsole&) = delete;

    // False when no pseudo console could be made or joined, in any of the tries.
    bool ready() const { return ready_; }
    // Why the last try failed, for a test that cannot go on without the console.
    const std::string& failure() const { return failure_; }
    // The console's input and its active screen buffer (HANDLE values).
    void* input() const { return input_; }
    void* output() const { return output_; }
    // The standard output handle that joining the console gave this process,
    // as a command interpreter hands it to a program it starts (under wine it
    // follows the console's active screen buffer).
    void* standard_output() const { return standard_output_; }

    // Writes the press and the release of a key into the input, as a keyboard does.
    void type_key(uint16_t virtual_key, char character);
    // The same with the character as UTF-16, whatever the input code page.
    void type_unicode_key(uint16_t virtual_key, wchar_t character);
    // How many input records are waiting.
    int pending() const;
    // Leaves and closes the console: every read of its input fails from then on
    // (the handles stay open until the end, so that no other handle takes their values).
    void close();
    // Closes the console while this process is still in it: the console sends
    // this process its close event.
    void close_with_this_process_in_it();

private:
    // One try at making the console and joining it; on failure, says why.
    bool set_up(short columns, short rows);
    // Leaves and closes what a failed try made, for the next.
    void undo();

    struct Parts;
    std::unique_ptr<Parts> parts_;
    bool ready_ = false;
    std::string failure_;
    bool attached_ = false;
    void* input_ = nullptr;
    void* output_ = nullptr;
    void* standard_output_ = nullptr;
};
