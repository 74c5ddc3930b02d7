// The names of the thread pipes: a server end takes its name until it closes,
// and one client end may open the pipe by it.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "channel/pipe_state.h"
#include "channel/thread_pipe.h"

namespace {

std::mutex registry_mutex;
std::map<std::string, std::weak_ptr<PipeState>>& registry() {
    static std::map<std::string, std::weak_ptr<PipeState>> pipes;
    return pipes;
}

}  // namespace

void forget_pipe_name(const std::shared_ptr<PipeState>& state) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto it = registry().find(state->name);
    if (it != registry().end() && it->second.lock() == state) registry().erase(it);
}

PipeHandle create_thread_pipe(const char* name, size_t to_client_size, size_t to_server_size) {
    std::lock_guard<std::mutex> lock(registry_mutex);
    auto& pipes = registry();
    auto it = pipes.find(name);
    if (it != pipes.end() && !it->second.expired()) return {};
    auto state = std::make_shared<PipeState>();
    state->name = name;
    state->to_client_capacity =
        static_cast<uint32_t>(std::clamp<size_t>(to_client_size, 1, MAX_BUFFER));
    state->to_server_capacity =
        static_cast<uint32_t>(std::clamp<size_t>(to_server_size, 1, MAX_BUFFER));
    pipes[name] = state;
    return PipeHandle(state, true);
}

PipeHandle open_thread_pipe(const char* name) {
    std::shared_ptr<PipeState> state;
    {
        // Under the lock, so that only one client gets in; the end is open before
        // the server can see the connection, or its first read would find the
        // client connected and already gone.
        std::lock_guard<std::mutex> lock(registry_mutex);
        auto it = registry().find(name);
        if (it == registry().end()) return {};
        state = it->second.lock();
        if (!state || !is_open(state->server_open) || is_open(state->connected)) return {};
        state->client_open.store(1, std::memory_order_seq_cst);
        state->connected.store(1, std::memory_order_seq_cst);
    }
    wake_all(state->connected);
    return PipeHandle(state, false);
}
