#pragma once

#include <cstddef>
#include <memory>

struct PipeState;

// One end of a named pipe: a duplex byte stream between two threads of this
// process. Blocking reads and writes; an end that waits spins for a while and
// then sleeps, so a lock-step exchange costs well under a microsecond and an
// idle wait burns no core. At each end, one thread at a time reads and one
// thread at a time writes.
class PipeHandle {
public:
    PipeHandle() = default;
    PipeHandle(std::shared_ptr<PipeState> state, bool server);
    PipeHandle(PipeHandle&&) = default;
    PipeHandle& operator=(PipeHandle&&) = default;
    ~PipeHandle();

    bool valid() const { return state_ != nullptr; }
    // True when the other end has been closed or disconnected.
    bool broken() const;
    // Writes all `length` bytes, waiting for room; -1 when the other end is gone.
    long write(const void* data, size_t length);
    // Waits for at least one byte and takes up to `capacity`; -1 when the other
    // end is gone and nothing is left to read.
    long read(void* buffer, size_t capacity);
    // Server end only: waits up to `timeout_ms` for a client; true once one is there.
    bool connect(int timeout_ms);
    // Server end only: ends the connection; the client sees a broken pipe.
    void disconnect();
    // Ends this end; the other end sees a broken pipe. The handle becomes invalid.
    void close();

private:
    std::shared_ptr<PipeState> state_;
    bool server_ = false;
};

// Creates the server end of the pipe `name` with buffers of the given sizes
// (at most 255 bytes are used); invalid when the name is already in use.
PipeHandle create_named_pipe(const char* name, size_t out_buffer_size, size_t in_buffer_size);

// Opens the client end of the pipe `name`; invalid when no server end exists
// or a client is already connected.
PipeHandle open_named_pipe(const char* name);
