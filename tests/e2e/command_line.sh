# The command line, without any terminal: --help and --version answer at once,
# anything else is a usage error.
# Usage: command_line.sh VISOR VERSION
set -u
VISOR=$(readlink -f "$1")
VERSION=$2
WORK=$(mktemp -d /tmp/visor_cli_XXXXXX)
trap 'rm -rf "$WORK"' EXIT
# English messages: LANGUAGE, which gettext reads before the locale, is left out.
export LC_ALL=C.UTF-8
unset LANGUAGE

fail() {
    echo "FAIL: $*"
    exit 1
}

# Runs the tool in its own session (no controlling terminal), input from
# /dev/null, in an empty directory; exit code, standard output and error to $WORK.
run() {
    mkdir -p "$WORK/run"
    (cd "$WORK/run" && setsid "$VISOR" "$@" < /dev/null > "$WORK/out" 2> "$WORK/err")
    echo $? > "$WORK/code"
    [ -z "$(ls -A "$WORK/run")" ] || fail "$*: left files: $(ls -A "$WORK/run")"
}
expect() {  # arguments description, exit code, stdout (or "usage"), stderr ("", "refused X" or the text)
    local what=$1 code=$2 out=$3 err=$4
    [ "$(cat "$WORK/code")" = "$code" ] || fail "$what: exit code $(cat "$WORK/code")"
    case $out in
        usage) head -1 "$WORK/out" | grep -qx "Usage: visor \[--help | --version\]" \
                   || fail "$what: no usage on standard output" ;;
        *) [ "$(cat "$WORK/out")" = "$out" ] || fail "$what: standard output '$(cat "$WORK/out")'" ;;
    esac
    case $err in
        "") [ ! -s "$WORK/err" ] || fail "$what: standard error '$(cat "$WORK/err")'" ;;
        refused*)
            [ "$(head -1 "$WORK/err")" = "visor: unknown argument: '${err#refused }'" ] \
                || fail "$what: first line of standard error '$(head -1 "$WORK/err")'"
            sed -n 3p "$WORK/err" | grep -qx "Usage: visor \[--help | --version\]" \
                || fail "$what: no usage on standard error" ;;
        *) [ "$(cat "$WORK/err")" = "$err" ] || fail "$what: standard error '$(cat "$WORK/err")'" ;;
    esac
}

run --help
expect "--help" 0 usage ""
grep -qF "visor writes the G-code" "$WORK/out" || fail "--help: no description"
grep -qF "Exit codes: 0 complete run; 1 failure, with a message; 2 bad arguments;" "$WORK/out" \
    || fail "--help: no English exit codes"
grep -qF "255 no usable terminal; 128+n ended by signal n." "$WORK/out" || fail "--help: exit codes"

run --version
expect "--version" 0 "visor $VERSION" ""

run --verbose
expect "--verbose" 2 "" "refused --verbose"
run --help extra
expect "--help extra" 2 "" "refused extra"
run -h
expect "-h" 2 "" "refused -h"

# A value the field would refuse: one line naming the option, the text and the
# rule, then the usage lines; nothing created (run checks the folder).
run --z-start 0 --temperature 169 --speed 300
[ "$(cat "$WORK/code")" = 2 ] || fail "refused value: exit code $(cat "$WORK/code")"
[ ! -s "$WORK/out" ] || fail "refused value: standard output '$(cat "$WORK/out")'"
[ "$(head -1 "$WORK/err")" = "visor: --temperature 169: out of the range 170 to 270" ] \
    || fail "refused value: '$(head -1 "$WORK/err")'"
sed -n 3p "$WORK/err" | grep -qx "Usage: visor \[--help | --version\]" \
    || fail "refused value: no usage line"
# What the parser cannot read, in the tool's words: one line, then the usage
# lines. An empty value after "=" is an empty argument: "--speed=" is refused
# as "--speed ''" is, for the speed, and "--z-start=" is the empty height the
# screen takes, not "--temperature" taken for the height.
while IFS='|' read -r arguments problem; do
    eval "run $arguments"
    [ "$(cat "$WORK/code")" = 2 ] || fail "$arguments: exit code $(cat "$WORK/code")"
    [ ! -s "$WORK/out" ] || fail "$arguments: standard output '$(cat "$WORK/out")'"
    [ "$(head -1 "$WORK/err")" = "$problem" ] || fail "$arguments: '$(head -1 "$WORK/err")'"
    sed -n 3p "$WORK/err" | grep -qx "Usage: visor \[--help | --version\]" \
        || fail "$arguments: no usage line"
done << 'TABLE'
--z-start 0 --z-start 5 --temperature 210 --speed 300|visor: --z-start is given more than once
--z-start=0 --temperature 210 --speed 300 --output a.g --output=b.g|visor: --output is given more than once
--z-start|visor: --z-start: value missing
--z-start 0 --temperature 210 --speed 300 --output|visor: --output: value missing
--quiet=1 --z-start 0 --temperature 210 --speed 300|visor: unknown argument: '--quiet=1'
--z-start 0 --temperature 210 --speed=|visor: --speed : out of the range 80 to 600
--z-start 0 --temperature 210 --speed ''|visor: --speed : out of the range 80 to 600
--z-start= --temperature 210 --speed 601|visor: --speed 601: out of the range 80 to 600
--z-start '' --temperature 210 --speed 601|visor: --speed 601: out of the range 80 to 600
TABLE
run --help --help
expect "--help --help" 0 usage ""

# Under a French locale the messages are French, in the locale's encoding; the
# program finds its catalogue beside itself.
for locale in fr_FR.UTF-8 fr_FR.ISO-8859-1; do
    if ! LC_ALL=$locale locale charmap > /dev/null 2>&1 || [ "$(LC_ALL=$locale locale charmap 2>/dev/null)" = ANSI_X3.4-1968 ]; then
        echo "SKIP: no $locale locale"
        continue
    fi
    LC_ALL=$locale run --help
    expect "--help, $locale" 0 "$(cat "$WORK/out")" ""
    head -1 "$WORK/out" | grep -qx "Usage : visor \[--help | --version\]" \
        || fail "--help, $locale: '$(head -1 "$WORK/out")'"
    grep -qF "$(printf 'visor écrit le G-code' | iconv -f UTF-8 -t "${locale#fr_FR.}")" "$WORK/out" \
        || fail "--help, $locale: no French description in its encoding"
    LC_ALL=$locale run --z-start 0 --temperature 169 --speed 300
    [ "$(head -1 "$WORK/err")" = "$(printf 'visor: --temperature 169: hors de la plage 170 à 270' |
                                      iconv -f UTF-8 -t "${locale#fr_FR.}")" ] \
        || fail "refused value, $locale: '$(head -1 "$WORK/err")'"
    LC_ALL=$locale run --z-start 0 --z-start 5 --temperature 210 --speed 300
    [ "$(head -1 "$WORK/err")" = "$(printf "visor: --z-start est donné plus d'une fois" |
                                      iconv -f UTF-8 -t "${locale#fr_FR.}")" ] \
        || fail "given twice, $locale: '$(head -1 "$WORK/err")'"
    LC_ALL=$locale run --z-start
    [ "$(head -1 "$WORK/err")" = "visor: --z-start : valeur manquante" ] \
        || fail "value missing, $locale: '$(head -1 "$WORK/err")'"
    # The output file's refusal, and the cause of no terminal after its fixed text.
    LC_ALL=$locale run --z-start 0 --temperature 210 --speed 300 --output sub/
    expect "--output sub/, $locale" 1 "" \
        "$(printf 'Impossible de créer sub/ : il désigne un dossier, pas un fichier.' |
           iconv -f UTF-8 -t "${locale#fr_FR.}")"
    LC_ALL=$locale run
    expect "no argument, $locale" 255 "GetStdHandle error: pas de terminal sur la sortie standard" \
        "GetStdHandle error: pas de terminal sur la sortie standard"
done

# A path repeated in a message cannot act on the terminal: in UTF-8 the "\xc3\x9b"
# of a path is the letter it encodes, in any other encoding 0x9b is the 8-bit
# CSI, escaped there as every byte 0x80 to 0x9f is.
for locale in C.UTF-8 C fr_FR.ISO-8859-1; do
    [ "$(LC_ALL=$locale locale charmap 2> /dev/null)" != ANSI_X3.4-1968 ] || [ "$locale" = C ] \
        || { echo "SKIP: no $locale locale"; continue; }
    LC_ALL=$locale run --z-start 0 --temperature 210 --speed 300 --output $'/x\xc3\x9b31m/y'
    [ "$(cat "$WORK/code")" = 1 ] || fail "0x9b in a path, $locale: exit code $(cat "$WORK/code")"
    case $locale in
        *UTF-8) shown=$'/x\xc3\x9b31m/y' ;;
        *) shown=$'/x\xc3''\x9b31m/y' ;;
    esac
    grep -qF -- "$shown" "$WORK/err" || fail "0x9b in a path, $locale: '$(cat -v "$WORK/err")'"
    [ "$locale" = C.UTF-8 ] || ! LC_ALL=C grep -q $'[\x80-\x9f]' "$WORK/err" \
        || fail "0x9b in a path, $locale: a C1 byte reached the terminal"
done

# Standard output that takes nothing is a failure, said on standard error.
for argument in --help --version; do
    (cd "$WORK/run" && setsid "$VISOR" $argument < /dev/null > /dev/full 2> "$WORK/err")
    code=$?
    [ "$code" = 1 ] || fail "$argument into /dev/full: exit code $code"
    [ "$(cat "$WORK/err")" = "Cannot write to standard output: No space left on device" ] \
        || fail "$argument into /dev/full: '$(cat "$WORK/err")'"
done

# Without arguments nothing changes: no terminal is no terminal, and the
# message, which names the cause, goes to standard error as well.
run
expect "no argument" 255 "GetStdHandle error: no terminal on standard output" \
    "GetStdHandle error: no terminal on standard output"
echo "PASS command_line"
