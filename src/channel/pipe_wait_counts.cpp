/*
 * Reads one end's wait tally with relaxed loads, choosing the server's or the client's tally by
 * the handle's side.
 */
#include "channel/pipe_wait_counts.h"

#include "channel/pipe_state.h"

PipeWaitCounts pipe_wait_counts(const PipeHandle& end) {
    if (!end.state_) return {};
    const WaitTally& tally = end.server_ ? end.state_->server_tally : end.state_->client_tally;
    return {tally.long_spins.load(std::memory_order_relaxed),
            tally.sleeps.load(std::memory_order_relaxed)};
}
