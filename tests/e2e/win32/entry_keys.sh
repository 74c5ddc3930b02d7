# The entry screen of the Windows build, fed exact key records: a refused value
# with its error line, every abort key, digit keys and the minus key of another
# layout, lone and overlapping Enter records, and the keypad. Any refused or
# aborted entry starts the whole screen again.
# Usage: entry_keys.sh VISOR.exe CONSOLE_DRIVER.exe
source "$(dirname "$0")/lib_wine.sh" "$@"

PROMPT_Z="Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):"
PROMPT_TEMP="Entrez valeur température chauffe (dépend du filament comprise entre 170 et 270):"
PROMPT_SPEED="Entrez valeur vitesse d'impression (300 fortement conseillé maximum 600):"
# A row inside the frame with nothing written on it: the frame's two sides.
FRAME_ROW=" │$(printf ' %.0s' $(seq 116))│$(printf ' %.0s' $(seq 11))"

# Waits for the screen to be started again: the first prompt with nothing typed,
# no other prompt, no error line.
expect_restarted() {
    wait_cells 16 4 "$PROMPT_Z$(printf ' %.0s' $(seq 12))" 15
    check_cells 17 0 "$FRAME_ROW"
    check_cells 18 0 "$FRAME_ROW"
    screen_text | grep -qF "Erreur" && fail "an error line after a restart"
}

start_program
wait_for "$PROMPT_Z"

# A refused temperature: the error line over the progress label, then a new screen.
type_keys 0x30 0x0d
wait_for "$PROMPT_TEMP"
type_keys 0x31 0x36 0x39
check_cells 17 87 "169 "
drive press 0x0d || fail "Enter not read"
wait_cells 14 4 "Erreur:           nombre entré invalide" 3
check_cells 14 43 "   "
# Shown for four seconds: still there a second after it was first seen.
sleep 1
check_cells 14 4 "Erreur:           nombre entré invalide"
check_cells 17 87 "169 "
# The program sleeps with the error line shown; the release of Enter waits in
# the queue until the new screen drops it.
drive release 0x0d || fail "the release of Enter was not taken"
expect_restarted

# Digit keys whose records carry another character, as on a French keyboard (and
# one with Shift held): the virtual key alone makes the digit. Each value is
# accepted, so the next prompt comes; a Delete then starts the screen again.
type_keys 0x31:0x26:0x02 0x35:0x28:0x06
check_cells 16 81 "15 "
type_keys 0x0d
wait_for "$PROMPT_TEMP"
type_keys 0x32:0xe9:0x03 0x31:0x21:0x02:0x10 0x30:0xe0:0x0b
check_cells 17 87 "210 "
type_keys 0x0d
wait_for "$PROMPT_SPEED"
type_keys 0x33:0x22:0x04 0x30:0xe0:0x0b 0x30:0x29:0x0b:0x10
check_cells 18 79 "300 "
type_keys 0x2e:0:0x53:0x100
expect_restarted

# The minus key of a French keyboard is its 6 key, whose character is "-":
# "-0.3" as that keyboard sends it (the 0 and the 3 without Shift, the point
# with Shift on the ";" key) is typed as shown. Where a minus cannot stand,
# that key types its 6: "260" in the temperature, "16" in the height.
type_keys 0x36:0x2d:0x07 0x30:0xe0:0x0b 0xbe:0x2e:0x33:0x10 0x33:0x22:0x04
check_cells 16 81 "-0.3 "
type_keys 0x0d
wait_for "$PROMPT_TEMP"
type_keys 0x32:0xe9:0x03 0x36:0x2d:0x07 0x30:0xe0:0x0b
check_cells 17 87 "260 "
type_keys 0x0d
wait_for "$PROMPT_SPEED"
type_keys 0x2e:0:0x53:0x100
expect_restarted
type_keys 0x31:0x26:0x02 0x36:0x2d:0x07
check_cells 16 81 "16 "
type_keys 0x2e:0:0x53:0x100
expect_restarted

# Alt held alone with keypad 4 and 5 composes "-", which comes with Alt's
# release: the keypad's digits type nothing of their own.
drive press 0x12:0:0x38:0x22 key 0x64:0:0x4b:0x22 0x65:0:0x4c:0x22 release 0x12:0x2d:0x38:0x20 ||
    fail "the Alt and keypad records were not read"
check_cells 16 81 "- "
# The dead "^" key of a French keyboard, then Shift and the 1 key: the console
# sends the 1 key's press with the accent, then again with its "1". One press,
# one digit.
type_keys 0xdd:0:0x1a
drive press 0x10:0:0x2a:0x10 press 0x31:0x5e:0x02:0x10 press 0x31:0x31:0x02:0x10 \
    release 0x31:0x31:0x02:0x10 release 0x10:0:0x2a:0 || fail "the dead key's records were not read"
check_cells 16 81 "-1 "
type_keys 0x2e:0:0x53:0x100
expect_restarted

# A release of Enter alone, as that of the command that started the tool can
# come, ends no field: neither at its start nor after a key.
drive release 0x0d || fail "the release of Enter was not taken"
type_keys 0x35
check_cells 16 81 "5 "
drive release 0x0d || fail "the release of Enter was not taken"
type_keys 0x31
check_cells 16 81 "51 "
screen_text | grep -qF "$PROMPT_TEMP" && fail "a release of Enter alone ended the field"
# Rollover: Enter down, 2 down, Enter up, 2 up. The value is taken on Enter's
# press; the 2, typed before Enter's release, is the next field's first digit,
# and the release does not end that field empty.
drive press 0x0d press 0x32 release 0x0d release 0x32 || fail "the rollover was not read"
wait_for "$PROMPT_TEMP"
check_cells 17 87 "2 "
type_keys 0x31 0x30
check_cells 17 87 "210 "
screen_text | grep -qF "Erreur" && fail "an error line after the rollover"
# An Enter whose release never comes, as a carriage return sent without a key
# (VK_PACKET): the keys typed after it are the next field's.
drive press 0xe7:0x0d:0 || fail "the carriage return was not read"
type_keys 0x33 0x30 0x30
wait_for "$PROMPT_SPEED"
check_cells 18 79 "300 "
type_keys 0x2e:0:0x53:0x100
expect_restarted

# The keypad (Num Lock on): every digit, minus and decimal in the first field;
# then the keypad decimal aborts in the speed field.
keypad() {
    local vk char
    for vk in "$@"; do
        case $((vk)) in
            $((0x6d))) char=0x2d ;;
            $((0x6e))) char=0x2e ;;
            *) char=$((vk - 0x30)) ;;
        esac
        printf '0x%02x:0x%02x:0:0x20 ' "$vk" "$char"
    done
}
# shellcheck disable=SC2046
type_keys $(keypad 0x6d 0x63 0x69 0x6e 0x62 0x68)
check_cells 16 81 "-39.28 "
type_keys 0x0d
wait_for "$PROMPT_TEMP"
# shellcheck disable=SC2046
type_keys $(keypad 0x61 0x67 0x60)
check_cells 17 87 "170 "
type_keys 0x0d
wait_for "$PROMPT_SPEED"
# shellcheck disable=SC2046
type_keys $(keypad 0x64 0x65 0x66)
check_cells 18 79 "456 "
# shellcheck disable=SC2046
type_keys $(keypad 0x6e)
expect_restarted

# Every abort key, and minus or decimal keys where only digits go, in one field
# each: the screen starts again at once, with no message.
ABORTS=(
    "0|0x03:0:0x46:0x108"  # Ctrl+Break as a key record
    "1|0x08"               # Backspace
    "2|0x0c:0:0x4c"        # Clear (keypad 5, Num Lock off)
    "0|0x2e:0:0x53:0x100"  # Delete
    "1|0xe9:0:0"           # OEM Reset
    "2|0xfe:0:0"           # OEM Clear
    "1|0x6d:0x2d:0x4a:0x20" # keypad minus in the temperature
    "2|0xbc:0x2c:0x33"     # comma in the speed
)
VALUES=(0 210 300)
ROWS=(16 17 18)
COLUMNS=(81 87 79)
PROMPTS=("$PROMPT_Z" "$PROMPT_TEMP" "$PROMPT_SPEED")
for entry in "${ABORTS[@]}"; do
    field=${entry%%|*}
    key=${entry#*|}
    for ((i = 0; i < field; i++)); do
        wait_for "${PROMPTS[i]}"
        # shellcheck disable=SC2046
        type_keys $(keys_of "${VALUES[i]}") 0x0d
    done
    wait_for "${PROMPTS[field]}"
    type_keys 0x35
    check_cells "${ROWS[field]}" "${COLUMNS[field]}" "5 "
    type_keys "$key"
    expect_restarted
    echo "ok abort $key in field $field"
done

# Keys typed ahead in one write, as a paste or a remote tool sends them: the
# keys after each Enter are the next field's, and the release of an Enter
# followed by the press of a 1 loses no key (180, not 80).
# shellcheck disable=SC2046
drive keys-at-once $(keys_of 12) 0x0d $(keys_of 210) 0x0d $(keys_of 180) ||
    fail "the keys typed ahead were not read"
check_cells 16 81 "12 "
check_cells 17 87 "210 "
check_cells 18 79 "180 "
type_keys 0x2e:0:0x53:0x100
expect_restarted
# The keys typed on after a refused value, during its error line, and after an
# abort are dropped with the screen: the next key is the first field's first.
for ahead in "$(keys_of 1) 0x0d $(keys_of 169) 0x0d $(keys_of 300) 0x0d" \
    "$(keys_of 1) 0x0d $(keys_of 2) 0x08 $(keys_of 300) 0x0d"; do
    # shellcheck disable=SC2086
    drive keys-at-once $ahead || fail "the keys typed ahead were not dropped: $ahead"
    expect_restarted
    type_keys 0x37
    check_cells 16 81 "7 "
    type_keys 0x2e:0:0x53:0x100
    expect_restarted
done
echo "PASS entry_keys (windows)"
