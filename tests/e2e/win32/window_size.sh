# The tool in a console that opens smaller than its screen: a terminal of
# 80 x 25, whose size wine's console follows and cannot change. The notice on
# the window's last row gives the size needed and the size there is, the window
# keeps its sizing border and maximise box, the screen is drawn in the buffer
# behind, and the keys typed under the notice type nothing.
# Usage: window_size.sh VISOR.exe CONSOLE_DRIVER.exe
source "$(dirname "$0")/lib_wine.sh" "$@"

WS_THICKFRAME=$((0x00040000))
WS_MAXIMIZEBOX=$((0x00010000))

CONSOLE_COLUMNS=80
CONSOLE_ROWS=25
start_program
# The tool's buffer: as wide as its screen, as tall as the window it asks for.
CONSOLE_COLUMNS=120
CONSOLE_ROWS=30
wait_for "Agrandissez"
check_info size "120 30"
check_info largest "80 25"
check_info window "0 0 79 24"
check_cells 24 0 " Agrandissez la fenêtre : 119 x 22 au minimum (actuellement 80 x 25) "
style=$(drive info | sed -n 's/^window_style //p')
if [ "$style" != none ]; then
    (((0x$style & (WS_THICKFRAME | WS_MAXIMIZEBOX)) == (WS_THICKFRAME | WS_MAXIMIZEBOX))) ||
        fail "window style $style: no sizing border or maximise box to enlarge the window with"
fi

wait_for "Entrez valeur calibrage plateau"
check_cells 16 4 "Entrez valeur calibrage plateau (valeur comprise entre -40.000 et 200.000):"
# shellcheck disable=SC2046
type_keys $(keys_of 0) 0x0d $(keys_of 210) 0x0d $(keys_of 300) 0x0d
check_cells 16 81 "   "
screen_text | grep -qF "Entrez valeur température" && fail "a value typed under the notice was taken"
expect_running
check_cells 24 0 " Agrandissez la fenêtre"
[ "$(interrupt)" = 3221225786 ] || fail "Ctrl+C did not end the run as a control event"
echo "PASS window_size (windows)"
