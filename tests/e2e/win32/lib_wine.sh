# Helpers for the end-to-end tests of the Windows build: the program runs under
# wine in a real terminal (tmux), and the console driver (console_driver.exe)
# types exact key records into its console and reads its screen buffer.
# Usage in a script: source lib_wine.sh PROGRAM.exe CONSOLE_DRIVER.exe
# The wine settings come from the environment (WINEPREFIX and the others, as
# ctest sets them for every Windows test); VISOR_WINE names the wine program.
#
# Why not tmux's own keys and screen: wine's console in a terminal passes keys
# loosely (keypad keys arrive as main-block keys, several records come in one
# read, Ctrl+C ends everything in the pane) and draws the screen with escape
# sequences of its own (no grid lines). The driver works on the console itself,
# as a Windows program sees it.
set -u
export LC_ALL=C.UTF-8
PROGRAM=$(readlink -f "$1")
DRIVER=$(readlink -f "$2")
PROGRAM_NAME=$(basename "$PROGRAM")
if [ ! -f "$PROGRAM" ] || [ ! -f "$DRIVER" ]; then
    echo "FAIL: no $1 or no $2: build them first"
    exit 1
fi
WINE=${VISOR_WINE:-$(command -v wine64 || command -v wine)}
[ -n "${WINEPREFIX:-}" ] || { echo "FAIL: WINEPREFIX is not set"; exit 1; }
SOCKET="visor_wine_e2e_$$"
STARTS=0
PID=""
WORK=$(mktemp -d /tmp/visor_wine_e2e_XXXXXX)
RUN="$WORK/run"  # the program's current directory: nothing else goes there
mkdir -p "$RUN"
LAST_SCREEN="$WORK/last_screen"
# The terminal, and with it the program's console, of every start_program.
CONSOLE_COLUMNS=130
CONSOLE_ROWS=30

tmx() { tmux -L "$SOCKET" -f /dev/null "$@"; }

# Ends what is left of the last start: the terminal, and with it the program
# (wine ends a process whose terminal hangs up).
stop_program() {
    local i socket_path
    socket_path=$(tmx display -p '#{socket_path}' 2>/dev/null)
    tmx kill-server 2>/dev/null
    [ -n "$socket_path" ] && rm -f "$socket_path"
    if [ -n "$PID" ]; then
        for ((i = 0; i < 100; i++)); do
            [ -z "$(find_processes)" ] && break
            sleep 0.1
        done
    fi
    PID=""
}
cleanup() { stop_program; rm -rf "$WORK"; }
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen (console buffer) ---"
    if [ -n "$PID" ] && drive dump > "$LAST_SCREEN" 2>/dev/null; then :; fi
    sed 's/ *$//' "$LAST_SCREEN" 2>/dev/null
    echo "--- terminal ---"
    tmx capture-pane -p -t t 2>/dev/null
    exit 1
}

# Runs the console driver on the program started last: drive ACTION...
drive() { "$WINE" "$DRIVER" "$PID" "$@" < /dev/null; }

# The Windows ids of the running processes of the program, one a line.
find_processes() { "$WINE" "$DRIVER" find "$PROGRAM_NAME" < /dev/null; }

# Starts the program with ARGS in a fresh terminal of 130 x 30 and learns its
# Windows process id, in PID. Its exit code as the shell sees it goes to
# $WORK/exit. Nothing is printed in the terminal before wine starts, so that the
# console's screen starts at the terminal's first row.
start_program() {
    local args="" arg i
    for arg in "$@"; do args+=" $(printf '%q' "$arg")"; done
    stop_program
    rm -f "$WORK/exit"
    [ -z "$(find_processes)" ] || fail "$PROGRAM_NAME is already running"
    STARTS=$((STARTS + 1))
    SOCKET="visor_wine_e2e_$$_$STARTS"  # a fresh server each time
    local env_line
    env_line=$(printf '%q ' env WINEPREFIX="$WINEPREFIX" WINEARCH="${WINEARCH:-win64}" \
        WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-}")
    tmx new-session -d -s t -x "$CONSOLE_COLUMNS" -y "$CONSOLE_ROWS" \
        "cd '$RUN'; $env_line '$WINE' '$PROGRAM'$args; echo \$? > '$WORK/exit'; sleep 600"
    tmx set-option -t t remain-on-exit on > /dev/null
    for ((i = 0; i < 300; i++)); do
        PID=$(find_processes)
        [ -n "$PID" ] && break
        [ -s "$WORK/exit" ] && fail "wine could not start $PROGRAM_NAME: exit code $(cat "$WORK/exit")"
        sleep 0.1
    done
    [ -n "$PID" ] || fail "$PROGRAM_NAME did not start"
    [ "$(echo "$PID" | wc -l)" = 1 ] || fail "more than one $PROGRAM_NAME: $PID"
    wait_drawn t:
}

# Waits until the program in tmux window $1 has drawn something in its
# terminal. The process is listed while it is still starting, before its own
# set-up has run; the program asks at set-up whether it is its console's only
# process, and the driver, once attached, would be a second one.
wait_drawn() {
    local end=$((SECONDS + 30))
    until tmx capture-pane -p -t "$1" 2>/dev/null | grep -q '[^[:space:]]'; do
        [ "$SECONDS" -lt "$end" ] || fail "nothing drawn in window $1 after 30s"
        sleep 0.1
    done
}

# The console's screen buffer as text, one line per row (from 0), full width.
# A dump is whole when it has every row at its full width; a driver call that
# failed or came back short (seen once under wine with a core busy) is made
# again rather than failing the check that asked for it.
screen_text() {
    local attempt
    for attempt in 1 2 3 4 5; do
        if drive dump > "$LAST_SCREEN" &&
            awk -v rows="$CONSOLE_ROWS" -v columns="$CONSOLE_COLUMNS" \
                'length($0) < columns {short = 1} END {exit short || NR != rows}' "$LAST_SCREEN"; then
            break
        fi
        sleep 0.2
    done
    cat "$LAST_SCREEN"
}
# One screen row (from 0).
screen_row() { screen_text | sed -n "$(($1 + 1))p"; }

# Checks that row $1 shows text $3 from column $2 (columns count characters).
check_cells() {
    local line
    line=$(screen_row "$1")
    [ "${line:$2:${#3}}" = "$3" ] || fail "row $1 column $2: expected '$3', got '${line:$2:${#3}}'"
}

# Fails at once when the program has ended during a wait for its screen $1.
fail_if_ended() {
    if [ -s "$WORK/exit" ]; then
        fail "the program ended (the shell saw exit code $(cat "$WORK/exit")) during a wait for $1"
    fi
}

# Waits up to $4 seconds (default 30) until row $1 shows text $3 from column $2.
wait_cells() {
    local row=$1 column=$2 text=$3 limit=${4:-30} end=$((SECONDS + ${4:-30})) line
    for (( ; ; )); do
        line=$(screen_row "$row")
        [ "${line:$column:${#text}}" = "$text" ] && return 0
        fail_if_ended "row $row column $column: '$text'"
        [ "$SECONDS" -lt "$end" ] || fail "waited ${limit}s for row $row column $column: '$text', got '${line:$column:${#text}}'"
        sleep 0.1
    done
}

# Checks the attributes of row $1 from column $2: one four-digit hexadecimal
# value per cell, as the further arguments.
check_attributes() {
    local row=$1 column=$2 expected got
    shift 2
    expected="$*"
    got=$(drive attrs | sed -n "$((row + 1))p" | cut -d' ' -f$((column + 1))-$((column + $#)))
    [ "$got" = "$expected" ] || fail "attributes of row $row column $column: expected '$expected', got '$got'"
}

# Checks one line of the driver's info (size, cursor, cursor_visible, codepage, title).
check_info() {
    local name=$1 expected=$2 got
    got=$(drive info | sed -n "s/^$name //p")
    [ "$got" = "$expected" ] || fail "$name: expected '$expected', got '$got'"
}

# Waits up to $2 seconds (default 30) for text $1 on the screen, looking every
# $3 seconds (default 0.1). Each look starts a wine process, which takes a core
# for a moment: a long wait beside a running program looks seldom.
wait_for() {
    local text=$1 limit=${2:-30} every=${3:-0.1} end=$((SECONDS + ${2:-30}))
    until screen_text | grep -qF -- "$text"; do
        fail_if_ended "'$text'"
        [ "$SECONDS" -lt "$end" ] || fail "waited ${limit}s for: $text"
        sleep "$every"
    done
}

# Waits up to $2 seconds (default 30) until text $1 is no longer on the screen.
wait_gone() {
    local text=$1 limit=${2:-30} end=$((SECONDS + ${2:-30}))
    while screen_text | grep -qF -- "$text"; do
        fail_if_ended "'$text' to go"
        [ "$SECONDS" -lt "$end" ] || fail "'$text' still shown after ${limit}s"
        sleep 0.1
    done
}

# Types keys, VK[:CHAR[:SCAN[:STATE]]] each (see console_driver.cpp): press,
# then release, each record read by the program before the next is written.
type_keys() { drive key "$@" || fail "keys not read: $*"; }

# The virtual keys of a text of digits, "-" and "." on the main block.
keys_of() {
    local text=$1 i c
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case "$c" in
            [0-9]) printf '0x%02x ' "'$c" ;;
            -) printf '0xbd ' ;;
            .) printf '0xbe ' ;;
            *) fail "no key for '$c'" ;;
        esac
    done
}

# Types the three entries of the tool, waiting for each prompt.
type_entries() {
    wait_for "Entrez valeur calibrage plateau"
    # shellcheck disable=SC2046
    type_keys $(keys_of "$1") 0x0d
    wait_for "Entrez valeur température chauffe"
    # shellcheck disable=SC2046
    type_keys $(keys_of "$2") 0x0d
    wait_for "Entrez valeur vitesse d'impression"
    # shellcheck disable=SC2046
    type_keys $(keys_of "$3") 0x0d
}

# Running (prints "running") or ended (prints "exit CODE", the full code).
program_state() { drive alive; }

# Checks that the program is still running.
expect_running() {
    local state
    state=$(program_state)
    [ "$state" = running ] || fail "the program ended: $state"
}

# Sends Ctrl+C to the program's console and prints the program's exit code, in
# full (0xC000013A is 3221225786), once it has ended.
interrupt() {
    local line
    line=$(drive timeout 30 ctrl-c wait-exit) || fail "the program did not end on Ctrl+C: $line"
    echo "${line#exit }"
}

# Types keys and prints the program's full exit code once it has ended.
type_keys_to_end() {
    local line
    line=$(drive timeout 30 key "$@" wait-exit) || fail "the program did not end on keys $*: $line"
    echo "${line#exit }"
}

# Waits for the shell in the terminal to see the program end; prints the exit
# code it saw: wine passes on the low byte of the Windows exit code.
shell_exit_code() {
    local end=$((SECONDS + ${1:-30}))
    until [ -s "$WORK/exit" ]; do
        [ "$SECONDS" -lt "$end" ] || fail "the shell did not see the program end"
        sleep 0.1
    done
    cat "$WORK/exit"
}

# Only the files named (if any) in the run directory: no temporary file.
expect_only_files() {
    local path name others=""
    for path in "$RUN"/* "$RUN"/.[!.]*; do
        [ -e "$path" ] || continue
        name=${path##*/}
        printf '%s\n' "$@" | grep -qxF -- "$name" || others+=" $name"
    done
    [ -z "$others" ] || fail "left behind:$others"
}
