# The wine settings of the Windows tests (cmake/wine_tests.cmake), for the
# benchmarks that run the Windows build. Sourced with the prefix to use and the
# folder for wine's logs: source wine_env.sh PREFIX LOG_DIR
# Defines WINE, WINESERVER and wine_session (start or stop a session).
WINE=$(command -v wine64 || command -v wine)
WINESERVER=$(command -v wineserver)
[ -f "$1/system.reg" ] || { echo "no wine prefix at $1: configure the windows preset first"; exit 1; }
export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
WINE_LOG_DIR=$2
wine_session() {
    cmake -D ACTION="$1" -D WINE="$WINE" -D WINESERVER="$WINESERVER" -D LOG_DIR="$WINE_LOG_DIR" \
        -P "$(dirname "${BASH_SOURCE[0]}")/../cmake/wine_session.cmake" > /dev/null
}
