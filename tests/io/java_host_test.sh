#!/bin/bash
# The Java host end to end: it loads the game library, hands it the arguments
# (program name first, UTF-8 intact) and exits with the game's exit code; the
# game's service requests reach the Java component in the same run.
#   java_host_test.sh JAVA LAPTAP_JAR PROBE_LIBRARY
set -u
java=$1 jar=$2 probe=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The JVM decodes its arguments by the locale; make that UTF-8.
export LC_ALL=C.UTF-8
out=$("$java" -Djava.awt.headless=true -Dlaptap.library="$probe" -jar "$jar" --data-dir "$dir/data" "é 🚗" 2>"$dir/err")
code=$?
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
check '[ "$code" = 7 ]' "exit code of the game ($code)"
expected=$'arg 0: laptap\narg 1: --data-dir\narg 2: '"$dir/data"$'\narg 3: é 🚗\nyaar\nyaar2.5\nyaar4\nyaar2'
check '[ "$out" = "$expected" ]' "arguments and log lines, got:
$out"
check 'grep -q "^CgkI[A-Za-z0-9]* 4 " "$dir/data/leaderboard.txt"' "the submitted score in the leaderboard"
check 'grep -q "NativeUtils: showCBInterstitial:" "$dir/err"' "the interstitial request reached Java"
[ $fail = 0 ] || { echo "--- stderr"; cat "$dir/err"; }
exit $fail
