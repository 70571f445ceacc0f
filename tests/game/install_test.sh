#!/bin/bash
# `cmake --install` puts the game, its assets, a desktop entry and its icon
# under a prefix, and the installed game reads its assets from there.
#   install_test.sh CMAKE BUILD_DIR
set -u
cmake=$1 build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
prefix=$dir/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$dir/install.log" 2>&1 || { echo "FAILED: install"; cat "$dir/install.log"; exit 1; }
fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }
entry=$prefix/share/applications/laptap.desktop
check '[ -x "$prefix/bin/laptap" ]' "the game in bin/"
check '[ -f "$prefix/share/laptap/assets/res/bg.jpg" ] && [ -f "$prefix/share/laptap/assets/fonts/vantrifont.ttf" ]' \
  "the assets in share/laptap/assets/"
check 'grep -qx "Exec=laptap" "$entry" && grep -qx "Icon=laptap" "$entry" && grep -qx "Type=Application" "$entry"' \
  "a desktop entry that starts the game with its icon"
check 'grep -qx "StartupWMClass=laptap" "$entry"' "the entry names the window's class"
check 'cmp -s "$prefix/share/laptap/assets/icons/laptap-128.png" "$prefix/share/icons/hicolor/128x128/apps/laptap.png"' \
  "the window's icon beside the assets is the entry's"
for size in 48 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/laptap.png
  check '[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d " \n")" = "$(printf "%08x%08x" $size $size)" ]' "a ${size}x${size} icon"
done
# From another folder, with one installed asset gone: the warning names the
# installed file, so that is where the game looks.
rm "$prefix/share/laptap/assets/res/bg.jpg"
(cd "$dir" && "$prefix/bin/laptap" --no-render --start garage --frames 3 --data-dir "$dir/data" >"$dir/out" 2>"$dir/err")
check '[ $? = 0 ]' "the installed game runs"
check 'grep -q "$prefix/share/laptap/assets/res/bg.jpg" "$dir/err"' "it reads the installed assets: $(cat "$dir/err")"
check '[ "$(grep -c laptap: "$dir/err")" = 1 ]' "and only that one is missing: $(cat "$dir/err")"
exit $fail
