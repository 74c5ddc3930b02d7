#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A string a terminal sends for one of its keys, with the key's virtual-key code.
struct TerminalKeyString {
    std::string sequence;
    uint16_t key = 0;
};

// One thing the input held: a key, or a terminal's reply to a query.
struct DecodedInput {
    enum class Kind : uint8_t {
        KEY,             // a key press whose release the terminal does not report
        PRESS,           // a press or a repeat in the keyboard protocol, which reports releases
        RELEASE,         // a release in the keyboard protocol
        KEYBOARD_FLAGS,  // the keyboard protocol's flags in force (`code`): the terminal speaks it
        DEVICE_ATTRIBUTES,  // the reply to the primary device attributes query
    };
    Kind kind = Kind::KEY;
    uint16_t key = 0;    // the virtual-key code, for keys
    char character = 0;  // the ASCII character the key types, 0 when none or not known
    uint8_t control =
        0;  // the control character the key sends without the protocol (Ctrl+C: 3), or 0
    uint32_t code =
        0;  // PRESS and RELEASE: the key's own number in the protocol; KEYBOARD_FLAGS: the flags

    friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

// Splits the bytes a terminal sends into keys and gives the virtual-key code of
// each. A key gets a code of its own only when its bytes are exactly that key:
// a digit, "-", ".", ",", Enter, Backspace, Delete, Ctrl+C's byte, a letter,
// Space, or a keypad key in application mode. Every other key gives vk::OTHER
// once, however many bytes it took: an escape sequence (ECMA-48 CSI or SS3,
// parameters and intermediates included, so modified keys too, whatever their
// length), an X10 mouse report (CSI M and its three raw bytes), ESC with a
// character or sequence after it (Alt), the linux console's ESC [ [ and a
// letter, a UTF-8 character.
//
// The kitty keyboard protocol's key events (CSI code:shifted:base ; modifiers:
// event ; text u, and functional keys in their CSI ~ or CSI letter form with an
// event type) give presses and releases with the character typed: the
// virtual-key code is that of the key's digit on the base layout (a French
// keyboard's "&" is the 1 key), of a keypad key, Enter, Backspace, Delete or
// Escape, or the key's own character; the modifier and lock keys alone give
// their own codes (Shift, Ctrl, Alt, Windows for Super, Hyper and Meta, right
// Alt for AltGr, Caps, Num and Scroll Lock). A key held with Ctrl alone that
// sends a control character without the protocol carries that character;
// otherwise a digit key held with Ctrl or Alt keeps its digit, and a key held
// with another modifier than Shift is vk::OTHER. The replies to the protocol's
// query (CSI ? flags u) and to the device attributes query (CSI ? ... c) give
// no key, nor does any other CSI ? or CSI > sequence, which only terminals send.
//
// An ESC always starts a sequence, which whatever bytes come next complete,
// however late: no pause turns its bytes into typed keys. Control strings (DCS,
// OSC, APC, PM, SOS: the terminal's replies) are taken whole up to their
// terminator (ST, or BEL for OSC) and give no key at all. The C1 controls,
// as single bytes (0x80 to 0x9F) or UTF-8 characters (U+0080 to U+009F), are
// their ESC forms (0x9B is ESC [). A byte that cannot continue a sequence ends
// it and is then read on its own. Bytes are taken in any pieces, and the
// memory kept is bounded however long a sequence or string goes on; knows
// nothing of terminals beyond the strings it is given.
class KeyDecoder {
public:
    // `terminal_keys`: the terminal's own strings for keys with codes of their
    // own, each one key as split here (a sequence, ESC and a character, or a
    // character); 8-bit forms of CSI and SS3 are taken as their ESC forms. An
    // ESC and a character that would start a control string give the terminal's
    // key instead where it names them. The application keypad's codes take
    // precedence over them.
    explicit KeyDecoder(std::vector<TerminalKeyString> terminal_keys = {});

    // Takes the next input bytes and appends every key or reply they complete
    // to `inputs`; an unfinished key, sequence or string goes on with the next bytes.
    void feed(const char* bytes, size_t length, std::vector<DecodedInput>& inputs);
    // True while the bytes taken end inside a key, a sequence or a control string.
    bool pending() const { return state_ != State::GROUND || utf8_needed_ != 0; }
    // True while the bytes taken end inside a key that more bytes would
    // complete (an ESC, a sequence, a character), not inside a control string,
    // which is no key.
    bool key_pending() const;
    // Forgets everything taken: the next byte starts a new key.
    void clear();
    // The bytes kept for the key in progress: a few, however long it goes on.
    size_t held_bytes() const { return key_.size() + utf8_length_; }

private:
    enum class State { GROUND, ESCAPE, SEQUENCE, LINUX_KEY, MOUSE, STRING, STRING_ESCAPE };
    using Keys = std::vector<DecodedInput>;

    // The parameters of a CSI sequence, as far as its protocol meaning needs them.
    struct Parameters {
        static constexpr int FIELDS = 3;  // key ; modifiers:event ; text
        static constexpr int PARTS = 3;   // code:shifted:base
        uint32_t value[FIELDS][PARTS] = {};
        bool given[FIELDS][PARTS] = {};
        int field = 0;
        int part = 0;
        int text_length = 0;   // code points in the text field
        char marker = 0;       // a private marker (< = > ?) before the parameters
        bool unusual = false;  // anything no key event or reply holds
    };

    void take_byte(unsigned char b, Keys& keys);
    void take_unit(uint32_t unit, Keys& keys);
    void take_in_escape(uint32_t unit, Keys& keys);
    void take_in_sequence(uint32_t unit, Keys& keys);
    void take_in_string(uint32_t unit, Keys& keys);
    void take_parameter(uint32_t unit);
    bool end_protocol_sequence(uint32_t final, Keys& keys);
    void start_escape();
    void reset_key();
    void append(uint32_t unit);
    void end_key(Keys& keys);
    bool names_terminal_key(std::string_view key) const;
    uint16_t key_of(std::string_view key) const;

    std::vector<TerminalKeyString> terminal_keys_;
    size_t longest_key_ = 0;  // the longest key text worth keeping
    State state_ = State::GROUND;
    std::string key_;  // the key's bytes so far (C1 controls in ESC form), up to longest_key_
    bool key_too_long_ = false;  // more bytes came than key_ keeps: no known key
    bool alt_ = false;           // an ESC came before the key's own ESC
    bool in_csi_ = false;        // the sequence is CSI (not SS3)
    bool bel_ends_string_ = false;
    int mouse_bytes_left_ = 0;
    Parameters parameters_;       // of the CSI sequence under way
    unsigned char utf8_[4] = {};  // a UTF-8 character so far
    size_t utf8_length_ = 0;
    size_t utf8_needed_ = 0;  // its whole length, 0 when none is under way
};
