#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct PipeState;
struct PipeWaitCounts;

// One end of a pipe between two threads of this process, found by its name: a
// byte stream each way through a buffer of at most 255 bytes, with blocking
// reads and writes. A waiting end spins for a while, so that a lock-step
// exchange costs well under a microsecond, then sleeps, so that an idle wait
// burns no processor. Each end is used by one thread at a time; the two ends
// may be used at the same time.
class PipeHandle {
public:
    PipeHandle() = default;
    PipeHandle(PipeHandle&& other) noexcept = default;
    // Closes the end this handle held, then takes the other's.
    PipeHandle& operator=(PipeHandle&& other) noexcept;
    ~PipeHandle() { close(); }

    bool valid() const { return state_ != nullptr; }
    // True when the other end has been closed (the server end: once a client had
    // connected), or this handle holds no end.
    bool broken() const;
    // Writes all `length` bytes, waiting for room; -1 when the other end is gone.
    long write(const void* data, size_t length);
    // Waits for at least one byte and takes up to `capacity`; -1 when the other
    // end is gone and nothing is left to read, or `capacity` is 0.
    long read(void* buffer, size_t capacity);
    // Server end only: waits up to `timeout_ms` (negative: no limit) for a
    // client; true once one is there.
    bool connect(int timeout_ms);
    // Ends this end: the other end reads what is left, then sees a broken pipe;
    // a server end frees the name. The handle becomes invalid.
    void close();

private:
    friend PipeHandle create_thread_pipe(const char*, size_t, size_t);
    friend PipeHandle open_thread_pipe(const char*);
    friend PipeWaitCounts pipe_wait_counts(const PipeHandle&);
    PipeHandle(std::shared_ptr<PipeState> state, bool server);

    std::shared_ptr<PipeState> state_;
    bool server_ = false;
};

// Creates the server end of the pipe `name`, whose buffers hold the given
// numbers of bytes toward the client and toward the server (from 1 to 255;
// other sizes are brought within); invalid when the name is in use.
PipeHandle create_thread_pipe(const char* name, size_t to_client_size, size_t to_server_size);

// Opens the client end of the pipe `name`; invalid when no server end exists or
// a client has already connected.
PipeHandle open_thread_pipe(const char* name);
