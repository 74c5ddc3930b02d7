/*
 * Shares whole-object passes among tests. Each pass runs write_object once into a PassSink that
 * counts line properties and, when asked, feeds a SHA-256 and a MoveMeasure. Passes are cached by
 * a key of their entries in a static map inside object_pass. Plans noted by plan_pass before tests
 * run let the first request also work out what the suites that will run need for the same entries.
 * A request for something not yet made builds the pass again, with what it asks for added to what
 * was already made.
 */
#include "support/object_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "gcode/emitter.h"
#include "gcode/path_set.h"
#include "gcode/print_program.h"
#include "support/entry_texts_of.h"
#include "support/sha256.h"
#include "support/time_zone.h"

namespace {

// %a writes the centre's exact binary value, so centres that differ in any bit give different
// keys.
std::string key_of(const PassEntries& e) {
    char centre[80];
    std::snprintf(centre, sizeof centre, "%a|%a|%lld", e.centre.x, e.centre.y,
                  static_cast<long long>(e.epoch));
    return std::string(e.z_start) + '|' + e.heat_temp + '|' + e.speed + '|' + centre;
}

struct Plan {
    std::string suite;
    std::string key;
    unsigned wants;
};

// A function-local static is built on first call, so plan_pass calls from static initialisers in
// other files find the vector ready.
std::vector<Plan>& plans() {
    static std::vector<Plan> all;
    return all;
}

// Whether a test of `suite` ("Suite" or "Prefix/Suite") is to run here.
bool suite_runs(const std::string& suite) {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& s = *unit.GetTestSuite(i);
        const std::string name = s.name();
        // "Prefix/Suite" becomes "Suite"; a name without a slash stays whole.
        const size_t slash = name.rfind('/');
        const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
        if (bare != suite) continue;
        for (int t = 0; t < s.total_test_count(); ++t) {
            if (s.GetTestInfo(t)->should_run()) return true;
        }
    }
    return false;
}

// Every line, through each check the pass was asked for.
class PassSink : public LineSink {
public:
    PassSink(ObjectPass& pass, Sha256* hash, MoveMeasure* measure)
        : pass_(pass), hash_(hash), measure_(measure) {}
    void send_line(const char* text, size_t length) override {
        ++pass_.lines;
        pass_.bytes += length;
        // An empty line counts as unterminated.
        if (length == 0 || text[length - 1] != '\n') ++pass_.unterminated;
        if (std::memchr(text, '\r', length) || std::memchr(text, '\0', length)) ++pass_.bad_bytes;
        if (length > 63) ++pass_.longer_than_a_read;
        if (hash_) hash_->update(text, length);
        if (measure_) measure_->send_line(text, length);
    }

private:
    ObjectPass& pass_;
    Sha256* hash_;
    MoveMeasure* measure_;
};

std::unique_ptr<ObjectPass> make_pass(const PassEntries& e, unsigned wants) {
    // Stamped times then read the same on every machine.
    use_utc_time_zone();
    auto pass = std::make_unique<ObjectPass>();
    pass->texts = entry_texts_of(e.z_start, e.heat_temp, e.speed);
    pass->made = wants;
    Sha256 hash;
    PassSink sink(*pass, wants & PASS_DIGEST ? &hash : nullptr,
                  wants & PASS_MEASURE ? &pass->measure : nullptr);
    GcodeEmitter emitter(pass->texts, sink, e.centre);
    VisorPathSet paths;
    build_path_set(paths);
    // A copy taken before writing, compared with the path afterwards, byte for byte over its first
    // 701 points.
    const VisorPathSet built = paths;
    write_object(emitter, paths, e.epoch);
    pass->final_e = emitter.extrusion_e();
    pass->paths_kept = std::memcmp(paths.front_left.points.data(), built.front_left.points.data(),
                                   701 * sizeof(Point)) == 0;
    if (wants & PASS_DIGEST) pass->sha256 = hash.hex_digest();
    return pass;
}

}  // namespace

bool plan_pass(const char* suite, const PassEntries& entries, unsigned wants) {
    plans().push_back({suite, key_of(entries), wants});
    // Returns true so that the call can initialise a static bool.
    return true;
}

const ObjectPass& object_pass(const PassEntries& entries, unsigned wants) {
    static std::map<std::string, std::unique_ptr<ObjectPass>> made;
    const std::string key = key_of(entries);
    std::unique_ptr<ObjectPass>& pass = made[key];
    // A cached pass is reused only when it already made every part asked for.
    if (pass && (pass->made & wants) == wants) return *pass;
    unsigned all = wants | (pass ? pass->made : 0u);
    for (const Plan& plan : plans()) {
        // Only plans for the same key, not yet covered, whose suite has a test to run here, are
        // added.
        if (plan.key == key && (all & plan.wants) != plan.wants && suite_runs(plan.suite)) {
            all |= plan.wants;
        }
    }
    pass = make_pass(entries, all);
    return *pass;
}
