# The tool in a console window of its own (wineconsole) on a virtual display
# with room: the window, which opens smaller, shows the whole screen and can no
# longer be resized or maximised. A screenshot of the display goes to
# ARTEFACTS for review.
# Usage: window_display.sh VISOR.exe CONSOLE_DRIVER.exe ARTEFACTS
# Exit code 77 (skipped) without Xvfb.
source "$(dirname "$0")/lib_wine.sh" "$@"
ARTEFACTS=$3
command -v Xvfb > /dev/null || { echo "SKIP: no Xvfb"; exit 77; }
mkdir -p "$ARTEFACTS"

FIXED_BITS=$((0x00040000 | 0x00010000))  # WS_THICKFRAME | WS_MAXIMIZEBOX
DISPLAY_NUMBER=$((200 + $$ % 500))
XVFB_PID=""
CONSOLE_PID=""

end_display() {
    [ -n "$PID" ] && "$WINE" taskkill /f /pid "$PID" > /dev/null 2>&1 < /dev/null
    [ -n "$CONSOLE_PID" ] && wait "$CONSOLE_PID" 2> /dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2> /dev/null && wait "$XVFB_PID" 2> /dev/null
    PID="" CONSOLE_PID="" XVFB_PID=""
}
trap 'end_display; cleanup' EXIT

# Starts a display of $1 (WIDTHxHEIGHT) pixels and the tool in a console window on it.
start_on_display() {
    local i
    Xvfb ":$DISPLAY_NUMBER" -screen 0 "$1x24" -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for ((i = 0; i < 100; i++)); do
        [ -S "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break
        sleep 0.1
    done
    [ -S "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    (cd "$RUN" && exec env DISPLAY=":$DISPLAY_NUMBER" "$WINE" wineconsole "$PROGRAM" \
        > "$WORK/console.log" 2>&1 < /dev/null) &
    CONSOLE_PID=$!
    for ((i = 0; i < 300; i++)); do
        PID=$(find_processes)
        [ -n "$PID" ] && break
        sleep 0.1
    done
    [ -n "$PID" ] || fail "$PROGRAM_NAME did not start in wineconsole: $(cat "$WORK/console.log")"
    # The dumps read the whole buffer, whatever its size.
    read -r CONSOLE_COLUMNS CONSOLE_ROWS < <(drive info | sed -n 's/^size //p')
}

# The window's style bits WS_THICKFRAME and WS_MAXIMIZEBOX: "kept" or "cleared".
fixed_bits() {
    local style
    style=$(drive info | sed -n 's/^window_style //p')
    [ "$style" != none ] || fail "no console window"
    if (((0x$style & FIXED_BITS) == FIXED_BITS)); then echo kept; else echo cleared; fi
}

# Wine keeps the first display's size for the whole wine session (a console
# started later on a smaller display still finds the first one's largest
# window), so no small display is tried here: window_size.sh runs the tool in
# a terminal too small for it.
start_on_display 1024x768
wait_for "Entrez valeur calibrage plateau"
check_info window "0 0 119 29"
[ "$(fixed_bits)" = cleared ] || fail "the window can still be resized or maximised"
[ "$(screen_text | grep -c Agrandissez)" = 0 ] || fail "a notice in a window that shows the whole screen"
xwd -root -silent -display ":$DISPLAY_NUMBER" -out "$ARTEFACTS/window_1024x768.xwd" ||
    fail "no screenshot"
echo "PASS window_display (windows): screenshot in $ARTEFACTS/window_1024x768.xwd"
