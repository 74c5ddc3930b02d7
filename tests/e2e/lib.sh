# Helpers for end-to-end tests: the built program in a real terminal (tmux).
# Usage in a script: source lib.sh "$@"  (arguments: VISOR GCODE_DUMP)
set -u
# English messages: LANGUAGE, which gettext reads before the locale, is left out.
export LC_ALL=C.UTF-8
unset LANGUAGE
VISOR=$(readlink -f "$1")
GCODE_DUMP=$(readlink -f "$2")
SOCKET="visor_e2e_$$"
STARTS=0
WORK=$(mktemp -d /tmp/visor_e2e_XXXXXX)
RUN="$WORK/run"  # the program's current directory: nothing else goes there
mkdir -p "$RUN"
chmod 755 "$WORK" "$RUN"

tmx() { tmux -L "$SOCKET" -f /dev/null "$@"; }
# Ends the terminal's server and removes its socket, which tmux leaves behind.
end_terminal() {
    tmx kill-server 2>/dev/null
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET"
}
TARGET_READER=""
TARGET_PACE=0
cleanup() {
    [ -n "$TARGET_READER" ] && kill "$TARGET_READER" 2>/dev/null
    end_terminal
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- screen ---"
    screen_text 2>/dev/null
    exit 1
}

# Starts the program in a fresh terminal of COLS x ROWS. BEFORE holds shell
# commands run first (an environment change, a limit), WRAPPER a command that
# runs the program, REDIRECT its redirections. The program's pid, its exit code
# and the terminal modes before and after go to $WORK.
start_visor() {
    local cols=$1 rows=$2 before=${3:-} wrapper=${4:-} redirect=${5:-}
    rm -f "$WORK/pid" "$WORK/exit" "$WORK/modes_before" "$WORK/modes_after"
    end_terminal
    STARTS=$((STARTS + 1))
    SOCKET="visor_e2e_$$_$STARTS"  # a fresh server each time
    tmx new-session -d -s t -x "$cols" -y "$rows" \
        "cd '$RUN'; stty -g > '$WORK/modes_before'; ( echo \$BASHPID > '$WORK/pid'; $before exec $wrapper '$VISOR' $redirect ); echo \$? > '$WORK/exit'; stty -g > '$WORK/modes_after'; sleep 600"
    tmx set-option -t t remain-on-exit on >/dev/null
}

screen_text() { tmx capture-pane -p -t t 2>/dev/null; }
# One screen row (from 0), as shown.
screen_row() { screen_text | sed -n "$(($1 + 1))p"; }

# Checks that row $1 shows text $3 from column $2 (columns count characters).
check_cells() {
    local line
    line=$(screen_row "$1")
    [ "${line:$2:${#3}}" = "$3" ] || fail "row $1 column $2: expected '$3', got '${line:$2:${#3}}'"
}

# Waits up to $2 seconds (default 20) for text $1 on the screen.
wait_for() {
    local text=$1 limit=${2:-20} i
    for ((i = 0; i < limit * 10; i++)); do
        screen_text | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "waited ${limit}s for: $text"
}

# Waits up to $4 seconds (default 20) for row $1 to show text $3 from column $2.
wait_cells() {
    local row=$1 column=$2 text=$3 limit=${4:-20} i line
    for ((i = 0; i < limit * 10; i++)); do
        line=$(screen_row "$row")
        [ "${line:$column:${#text}}" = "$text" ] && return 0
        sleep 0.1
    done
    fail "waited ${limit}s for row $row column $column to show '$text', got '${line:$column:${#text}}'"
}

# Waits up to $2 seconds (default 20) for text $1 to leave the screen.
wait_gone() {
    local text=$1 limit=${2:-20} i
    for ((i = 0; i < limit * 10; i++)); do
        screen_text | grep -qF -- "$text" || return 0
        sleep 0.1
    done
    fail "waited ${limit}s for this to go: $text"
}

# Waits up to $3 seconds (default 20) for the terminal itself to have $1
# columns and $2 rows: tmux applies a resize to the terminal in its own time, and
# keys sent meanwhile reach the program before the resize does.
wait_terminal_size() {
    local columns=$1 rows=$2 limit=${3:-20} tty i
    tty=$(tmx display-message -p -t t '#{pane_tty}')
    for ((i = 0; i < limit * 10; i++)); do
        [ "$(stty -F "$tty" size 2>/dev/null)" = "$rows $columns" ] && return 0
        sleep 0.1
    done
    fail "waited ${limit}s for the terminal to be $columns x $rows"
}

# Waits for the program to end; prints its exit code.
wait_exit() {
    local limit=${1:-20} i
    for ((i = 0; i < limit * 10; i++)); do
        [ -s "$WORK/exit" ] && { cat "$WORK/exit"; return 0; }
        sleep 0.1
    done
    fail "the program did not end within ${limit}s"
}

# Types keys (tmux's key names) in one go, with no pause between them. The
# program flushes its input before the screen's first prompt, so that a key
# typed once that prompt shows is kept (and so are the keys typed ahead of the
# later prompts): type after waiting for the screen, and wait for it to show
# what the keys did before checking it.
type_keys() { tmx send-keys -t t -- "$@"; }

FIRST_PROMPT="Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):"
# Waits up to $1 seconds (default 20) for the first prompt with its field
# empty: the screen has started over, when that field showed a value before.
wait_first_field_empty() { wait_cells 16 4 "$FIRST_PROMPT   " "${1:-20}"; }

# Types the three entries, waiting for each prompt.
type_entries() {
    wait_for "Entrez valeur calibrage plateau"
    type_keys $(echo "$1" | sed 's/./& /g') Enter
    wait_for "Entrez valeur température chauffe"
    type_keys $(echo "$2" | sed 's/./& /g') Enter
    wait_for "Entrez valeur vitesse d'impression"
    type_keys $(echo "$3" | sed 's/./& /g') Enter
}

# The terminal is as it was: same modes, main screen, cursor shown.
expect_terminal_restored() {
    local i
    for ((i = 0; i < 50; i++)); do [ -s "$WORK/modes_after" ] && break; sleep 0.1; done
    [ "$(cat "$WORK/modes_before")" = "$(cat "$WORK/modes_after")" ] || fail "terminal modes not restored"
    [ "$(tmx display -p -t t '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
    [ "$(tmx display -p -t t '#{cursor_flag}')" = 1 ] || fail "cursor still hidden"
}

# Only zadudo0.g (if any) in the run directory: no temporary file.
expect_no_temporary() {
    local others
    others=$(ls -A "$RUN" | grep -v '^zadudo0.g$' || true)
    [ -z "$others" ] || fail "left behind: $others"
}

expect_old_file() {
    [ "$(cat "$RUN/zadudo0.g")" = "previous good file" ] || fail "the previous zadudo0.g was changed"
}

write_old_file() { echo "previous good file" > "$RUN/zadudo0.g"; }

# A run that ends once it has shown what a test looks at, instead of writing
# the whole object: zadudo0.g is a FIFO, which the program writes straight
# into, and its reader keeps the lines it takes in $WORK/passed.
# held_target LINES: the reader takes the first LINES lines, then no more, so
# that the program waits with its screen up, until pass_lines lets more through.
# The program's one thread that writes also draws the screen: held, it does not
# redraw the screen for a resize until it writes again.
# paced_target LINES: the reader takes LINES lines every 50 ms or more, so that
# the program keeps writing, slowly, and its screen follows what happens.
# end_held_target closes the FIFO.
held_target() { start_target_reader "$1" 0; }
paced_target() { start_target_reader 0 "$1"; }
start_target_reader() {
    mkfifo "$RUN/zadudo0.g" "$WORK/control"
    awk -v limit="$1" -v pace="$2" -v out="$WORK/passed" -v control="$WORK/control" \
        -v stop="$WORK/stop" '
        { print > out }
        pace > 0 && NR % pace == 0 {
            fflush(out)
            if (system("sleep 0.05; test ! -e " stop) != 0) exit
        }
        NR == limit {
            fflush(out)
            if ((getline more < control) <= 0 || more <= 0) exit
            close(control)
            limit += more
        }' < "$RUN/zadudo0.g" &
    TARGET_READER=$!
    TARGET_PACE=$2
}

# Lets $1 more lines through the held target once it has passed those before
# (0: closes it). Fails when the reader does not take the order within 120s.
pass_lines() {
    timeout 120 bash -c 'echo "$1" > "$2"' pass_lines "$1" "$WORK/control" \
        || fail "the reader of the FIFO did not get to its next order"
}

# Waits up to $2 seconds (default 60) until the held target has passed $1 lines.
wait_passed() {
    local count=$1 limit=${2:-60} i
    for ((i = 0; i < limit * 10; i++)); do
        [ "$({ wc -l < "$WORK/passed"; } 2>/dev/null || echo 0)" -ge "$count" ] && return 0
        sleep 0.1
    done
    fail "the FIFO passed fewer than $count lines in ${limit}s"
}

# Closes the held target: the program's next write finds no reader, and the
# program ends at once as a run that could not write, with exit code 1 and the
# cause on the restored terminal.
end_held_target() {
    if [ "$TARGET_PACE" = 0 ]; then pass_lines 0; else : > "$WORK/stop"; fi
    wait "$TARGET_READER"
    TARGET_READER=""
    local code
    code=$(wait_exit 60)
    [ "$code" = 1 ] || fail "once the FIFO's reader went away: exit code $code"
    wait_for "Cannot write zadudo0.g: Broken pipe" 5
}
