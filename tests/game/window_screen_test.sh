#!/bin/bash
# The window as the X screen shows it, judged from a grab of the real screen
# (xwd), not the game's own screenshot, under Xvfb both without a window
# manager and with one (openbox): F11 fills the whole screen and F11 again
# brings the window back; the window's class is "laptap", under the plain
# binary and under the Java host, and it carries the generated icon.
#   window_screen_test.sh LAPTAP_BIN JAVA JNI_LIBRARY JAR ICON_PNG
set -u
bin=$1 java=$2 jni=$(realpath "$3") jar=$4 icon=$5
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
for tool in Xvfb openbox xwd convert xprop xwininfo xdotool; do
  command -v $tool >/dev/null || { echo "FAILED: $tool is not installed (tools/setup.sh installs it)"; exit 1; }
done

# Waits up to a minute for `cond` (X answers when it answers, later still on a
# loaded machine); false if it never holds.
waitFor() { for _ in $(seq 600); do eval "$1" && return 0; sleep 0.1; done; return 1; }
# The game's window: the one named as the game titles it.
gameWindow() { xwininfo -root -tree | awk '/"My Game"/ {print $1; exit}'; }
# The grab of the whole screen as a PNG; the colour of one of its pixels as "R,G,B".
grab() { xwd -root -silent | convert xwd:- "$dir/$1.png"; }
pixel() { convert "$dir/$1.png" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:; }
# Xvfb's screen is black where no window is; the game's view and bars never are.
covered() { [ "$(pixel "$1" "$2" "$3")" != "0,0,0" ]; }

run() {
  local wm=$1 host=$2
  dir=$(mktemp -d)
  local xvfb= wmpid= game=
  Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || { echo "FAILED: Xvfb did not start"; fail=1; kill $xvfb; return; }
  export DISPLAY=":$(cat "$dir/display")"
  if [ "$wm" = openbox ]; then
    # On a loaded machine openbox has once found no display it could open
    # moments after Xvfb said it was ready: it is started again then.
    local tries
    for tries in 1 2 3; do
      openbox --sm-disable >"$dir/wm.log" 2>&1 &
      wmpid=$!
      waitFor 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" || ! kill -0 $wmpid 2>/dev/null'
      kill -0 $wmpid 2>/dev/null && break
      sleep 1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" ||
      { echo "FAILED: openbox did not start"; cat "$dir/wm.log"; fail=1; }
  fi
  printf '5 resize 800 480\n' >"$dir/script.txt"
  local cmd=("$bin")
  [ "$host" = java ] && cmd=("$java" -Dlaptap.library="$jni" -jar "$jar")
  "${cmd[@]}" --start garage --data-dir "$dir/data" --script "$dir/script.txt" >"$dir/out" 2>"$dir/err" &
  game=$!
  local what="$wm window manager, $host host"
  local win=
  if waitFor '[ -n "$(gameWindow)" ]'; then
    win=$(gameWindow)
    check 'xprop -id $win WM_CLASS | grep -q "= \"laptap\", \"laptap\""' "$what: the class: $(xprop -id $win WM_CLASS)"
    check 'xprop -id $win _NET_WM_ICON | grep -q "Icon (128 x 128)"' "$what: the icon: $(xprop -id $win _NET_WM_ICON | head -c 80)"
    # The icon's middle pixel is the generated icon's (ARGB, as X keeps it).
    local argb want
    argb=$(xprop -notype -id $win -f _NET_WM_ICON 32c _NET_WM_ICON | tr -d ' ' | cut -d= -f2 | cut -d, -f$((2 + 64 * 128 + 64 + 1)))
    local rgba
    read -r -a rgba <<<"$(convert "$icon" -format "%[fx:int(255*p{64,64}.r+0.5)] %[fx:int(255*p{64,64}.g+0.5)] %[fx:int(255*p{64,64}.b+0.5)] %[fx:int(255*p{64,64}.a+0.5)]" info:)"
    want=$(( (rgba[3] << 24) | (rgba[0] << 16) | (rgba[1] << 8) | rgba[2] ))
    check '[ "$argb" = "$want" ]' "$what: the icon's middle pixel $argb, the generated icon's $want"
    if [ "$host" = native ]; then
      # A real key press on the game's window (the pointer over it gives it
      # the keys without a window manager).
      waitFor 'xwininfo -id $win | grep -q "Width: 800"'
      press() { xdotool mousemove --window "$win" 400 240 && xdotool key F11; }
      press
      # The screen, once it shows the game drawn at its new size everywhere
      # (a window manager may move the window and size it in two steps).
      local corners=("20 20" "1580 20" "20 880" "1580 880" "800 450")
      waitFor 'grab full && (for c in "${corners[@]}"; do covered full $c || exit 1; done)'
      for corner in "${corners[@]}"; do
        check 'covered full $corner' "$what: the game covers the screen at $corner after F11 (grab: $(pixel full $corner))"
      done
      check 'xwininfo -id $win | grep -q "Width: 1600"' "$what: F11 fills the screen: $(xwininfo -id $win | grep -E 'Width|Height' | tr -s ' ' | tr '\n' ' ')"
      press
      waitFor 'grab back && ! covered back 20 20'
      check '! covered back 20 20' "$what: F11 again: the window no longer covers the screen's corner (grab: $(pixel back 20 20))"
      check 'xwininfo -id $win | grep -q "Width: 800"' "$what: F11 again brings the window back: $(xwininfo -id $win | grep -E 'Width|Height' | tr -s ' ' | tr '\n' ' ')"
    fi
  else
    echo "FAILED: $what: no game window"; cat "$dir/err"; fail=1
  fi
  kill -TERM $game 2>/dev/null; wait $game 2>/dev/null
  [ -n "$wmpid" ] && kill $wmpid 2>/dev/null
  kill $xvfb 2>/dev/null
  wait 2>/dev/null
  [ $fail = 0 ] && rm -rf "$dir"
}

for wm in none openbox; do
  run $wm native
  run $wm java
done
exit $fail
