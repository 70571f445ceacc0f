#!/bin/bash
# The real window under Xvfb: a scripted resize reaches the window and its
# view, F11 fills the screen with the layout's rectangle, Alt+Enter comes back;
# without a display the game says so.
#   window_test.sh LAPTAP_BIN
set -u
bin=$1
dir=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb"; rm -rf "$dir"' EXIT
command -v Xvfb >/dev/null || { echo "FAILED: Xvfb is not installed (tools/setup.sh installs it)"; exit 1; }
# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "FAILED: Xvfb did not start"; cat "$dir/xvfb.log"; exit 1; }
# The X server answers a resize or a fullscreen switch a few frames later, and
# later still on a loaded machine: each state is read a second and more after.
cat >"$dir/script.txt" <<SCRIPT
10 state $dir/0.json
20 resize 800 480
80 state $dir/1.json
90 key F11
91 keyup F11
170 state $dir/2.json
180 key Left_Alt
181 key Return
182 keyup Return
183 keyup Left_Alt
260 state $dir/3.json
270 quit
SCRIPT
DISPLAY=":$(cat "$dir/display")" timeout 60 "$bin" --start garage --data-dir "$dir/data" --script "$dir/script.txt" \
  >"$dir/out" 2>"$dir/err"
code=$?
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
field() { grep -o "\"$2\":\[[^]]*\]" "$dir/$1.json"; }
check '[ "$code" = 0 ]' "exit code $code"
check '[ "$(field 0 window)" = "\"window\":[1136,640]" ]' "the window opens at 1136x640: $(field 0 window)"
check '[ "$(field 1 window)" = "\"window\":[800,480]" ]' "the resize reaches the window: $(field 1 window)"
check '[ "$(field 1 view)" = "\"view\":[0,14,800,451]" ]' "the view keeps the layout's shape: $(field 1 view)"
check '[ "$(field 2 window)" = "\"window\":[1600,900]" ]' "F11 fills the screen: $(field 2 window)"
check '[ "$(field 2 view)" = "\"view\":[1,0,1598,900]" ]' "with bars beside the view: $(field 2 view)"
check '[ "$(field 3 window)" = "\"window\":[800,480]" ]' "Alt+Enter returns to the window: $(field 3 window)"
check '[ "$(field 3 viewSize)" = "\"viewSize\":[1136,640]" ]' "the garage keeps its layout: $(field 3 viewSize)"
# With no display at all the game says so instead of drawing into SDL's
# offscreen fallback, a window nobody sees.
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER timeout 60 "$bin" --frames 5 \
  --data-dir "$dir/data" >"$dir/out2" 2>"$dir/err2"
code=$?
check '[ "$code" = 1 ]' "without a display the game ends with 1, not $code"
check 'grep -q "laptap: no display found" "$dir/err2"' "without a display the game says so: $(tail -1 "$dir/err2")"
[ $fail = 0 ] || { echo "--- stderr"; cat "$dir/err"; }
exit $fail
