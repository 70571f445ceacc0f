# The libraries of the web build, built with emscripten from Debian's source
# packages into build-web/deps/prefix. Sourced by tools/web/setup.sh.
#
# apt reads a deb-src entry derived from this machine's own sources (the same
# archives and suites; no host name is written in our files), from a folder of
# the build: the system's apt configuration is left as it is. apt checks every
# file it downloads against the archive's signed index.
#
# Each library is built once: its stamp holds the source version and a hash of
# its recipe below, and a library whose stamp matches is not touched (nor is
# the network). Emscripten's ports are never used: they download from outside.

laptap_web_apt() {
  local deps="$1"
  shift
  local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$deps/apt/sources"
              -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache" -o Debug::NoLocking=0)
  # As root apt downloads as its _apt user, who cannot write to our folders.
  [[ $(id -u) -eq 0 ]] && opts+=(-o APT::Sandbox::User=root)
  apt-get -q "${opts[@]}" "$@"
}

# The machine's apt sources, each "deb" entry turned into "deb-src".
laptap_web_source_entries() {
  local list parts
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  [[ -f "$list" ]] && sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$list" > "$1/sources/machine.list"
  local n=0
  for f in "$parts"/*.list; do
    [[ -f "$f" ]] || continue
    n=$((n + 1))
    sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" > "$1/sources/machine-$n.list"
  done
  for f in "$parts"/*.sources; do
    [[ -f "$f" ]] || continue
    n=$((n + 1))
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$1/sources/machine-$n.sources"
  done
}

laptap_web_update_sources() {
  local deps="$1"
  [[ -n "${LAPTAP_WEB_SOURCES_READY:-}" ]] && return 0
  rm -rf "$deps/apt/sources"
  mkdir -p "$deps/apt/sources" "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial"
  laptap_web_source_entries "$deps/apt"
  echo "laptap: reading the source package lists (apt-get update, into $deps/apt)"
  laptap_web_apt "$deps" update -qq >"$deps/apt/update.log" 2>&1 ||
    { tail -20 "$deps/apt/update.log" >&2; laptap_web_fail "apt-get update of the source lists failed"; }
  LAPTAP_WEB_SOURCES_READY=1
}

# The extracted source of Debian package $2 in $1/src/$2/<version>/; its path
# goes to LAPTAP_WEB_SRC. Downloads it only when no version is extracted yet.
laptap_web_source() {
  local deps="$1" pkg="$2"
  local top="$deps/src/$pkg"
  LAPTAP_WEB_SRC=$(find "$top" -mindepth 2 -maxdepth 2 -name .extracted -printf "%h\n" 2>/dev/null | head -1 || true)
  [[ -n "$LAPTAP_WEB_SRC" ]] && return 0
  laptap_web_update_sources "$deps"
  rm -rf "$top"
  mkdir -p "$top/download"
  # apt-get source fails on a signature file that its archive lacks (mpg123's
  # .asc) after downloading the rest: what counts is that every file the
  # description lists is there, which dpkg-source checks against its sums.
  (cd "$top/download" && laptap_web_apt "$deps" source --download-only "$pkg" >download.log 2>&1) || true
  local dsc
  dsc=$(find "$top/download" -maxdepth 1 -name '*.dsc' | head -1)
  [[ -n "$dsc" ]] || { tail -20 "$top/download/download.log" >&2; laptap_web_fail "apt-get source $pkg found nothing"; }
  local version
  version=$(sed -n 's/^Version: //p' "$dsc" | head -1)
  version=${version#*:}
  if ! dpkg-source --no-check -x "$dsc" "$top/$version" >"$top/extract.log" 2>&1; then
    # A signature the archive does not carry is not part of the tarball.
    if ! grep -q "cannot fstat file.*\.asc\|No such file.*\.asc" "$top/extract.log" ||
       ! laptap_web_extract_without_signature "$dsc" "$top/$version" >>"$top/extract.log" 2>&1; then
      tail -20 "$top/extract.log" >&2
      laptap_web_fail "dpkg-source could not unpack $pkg"
    fi
  fi
  touch "$top/$version/.extracted"
  LAPTAP_WEB_SRC="$top/$version"
}

# dpkg-source without the upstream signature the description names: a copy of
# the description that leaves it out, the other files checked as usual.
laptap_web_extract_without_signature() {
  local dsc="$1" out="$2"
  local copy="${dsc%.dsc}.nosig.dsc"
  grep -v '\.asc$' "$dsc" > "$copy"
  rm -rf "$out"
  dpkg-source --no-check -x "$copy" "$out"
}

# One library: its recipe runs in its build folder when its stamp is stale.
laptap_web_lib() {
  local deps="$1" name="$2" pkg="$3" recipe="$4"
  shift 4
  laptap_web_source "$deps" "$pkg"
  local src="$LAPTAP_WEB_SRC"
  local wanted
  wanted="$(basename "$src") $( { declare -f "$recipe"; emcc --version | head -1; for d in "$@"; do cat "$deps/stamps/$d"; done; } | sha256sum | cut -c1-16)"
  local stamp="$deps/stamps/$name"
  [[ -f "$stamp" && "$(cat "$stamp")" == "$wanted" ]] && return 0
  local build="$deps/build/$name"
  rm -rf "$build" "$stamp"
  mkdir -p "$build" "$deps/stamps" "$deps/logs"
  echo "laptap: building $name $(basename "$src") for the web"
  local start=$SECONDS
  if ! (cd "$build" && "$recipe" "$src" "$deps/prefix") >"$deps/logs/$name.log" 2>&1; then
    tail -30 "$deps/logs/$name.log" >&2
    laptap_web_fail "building $name for the web failed (the whole log: $deps/logs/$name.log)"
  fi
  echo "laptap: built $name in $((SECONDS - start)) s"
  echo "$wanted" > "$stamp"
}

# Every library's objects share memory with the game's threads.
LAPTAP_WEB_CFLAGS="-O2 -pthread"

laptap_web_cmake() {
  local src="$1" prefix="$2"
  shift 2
  emcmake cmake -S "$src" -B . -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_C_FLAGS="$LAPTAP_WEB_CFLAGS" -DCMAKE_CXX_FLAGS="$LAPTAP_WEB_CFLAGS" "$@" &&
    cmake --build . -j "$(nproc)" && cmake --install .
}

laptap_web_recipe_zlib() {
  # Its CMake finds no sources under emcmake; its own configure builds it.
  cp -a "$1/." . && CFLAGS="$LAPTAP_WEB_CFLAGS" emconfigure ./configure --static --prefix="$2" &&
    emmake make -j "$(nproc)" libz.a &&
    mkdir -p "$2/lib/pkgconfig" "$2/include" && cp libz.a "$2/lib/" && cp zlib.h zconf.h "$2/include/" &&
    cp zlib.pc "$2/lib/pkgconfig/"
}

laptap_web_recipe_libpng() {
  laptap_web_cmake "$1" "$2" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$2/lib/libz.a" -DZLIB_INCLUDE_DIR="$2/include"
}

laptap_web_recipe_libjpeg() {
  # CMake's type-size checks read wasm objects wrongly: the sizes are given.
  laptap_web_cmake "$1" "$2" -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 \
    -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DUNSIGNED_LONG=4 -DHAVE_UNSIGNED_LONG=TRUE
}

laptap_web_recipe_freetype() {
  # Our zlib, not the copy FreeType would build into itself beside it.
  laptap_web_cmake "$1" "$2" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$2/lib/libz.a" -DZLIB_INCLUDE_DIR="$2/include"
}

laptap_web_recipe_sdl2() {
  laptap_web_cmake "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON
}

laptap_web_recipe_sdl2_mixer() {
  # WAV alone: the game decodes its MP3s itself (mpg123) and hands the mixer WAVs.
  laptap_web_cmake "$1" "$2" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF -DSDL2_DIR="$2/lib/cmake/SDL2"
}

laptap_web_recipe_mpg123() {
  # Its config.sub rejects wasm32-unknown-emscripten; the library alone is built.
  cp -a "$1/." . && CFLAGS="$LAPTAP_WEB_CFLAGS" emconfigure ./configure --host=wasm32 --prefix="$2" \
    --with-cpu=generic_fpu --disable-shared --enable-static --disable-modules --with-audio=dummy \
    --disable-components --enable-libmpg123 &&
    emmake make -j "$(nproc)" && emmake make install
}

laptap_web_recipe_box2d() {
  laptap_web_cmake "$1" "$2" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
}

laptap_web_recipe_tinyxml2() {
  laptap_web_cmake "$1" "$2" -Dtinyxml2_BUILD_TESTING=OFF
}

laptap_web_recipe_glm() {
  # Headers alone, found as the package the game's CMake asks for.
  mkdir -p "$2/include" "$2/lib/cmake/glm" && rm -rf "$2/include/glm" && cp -a "$1/glm" "$2/include/" &&
    find "$2/include/glm" -name 'CMakeLists.txt' -delete &&
    cat > "$2/lib/cmake/glm/glmConfig.cmake" <<'EOF'
if(NOT TARGET glm::glm)
  add_library(glm::glm INTERFACE IMPORTED)
  set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
EOF
}

laptap_web_deps() {
  local deps
  mkdir -p "$1/deps/prefix"
  deps="$(cd "$1/deps" && pwd)"
  laptap_web_lib "$deps" zlib zlib laptap_web_recipe_zlib
  laptap_web_lib "$deps" libpng libpng1.6 laptap_web_recipe_libpng zlib
  laptap_web_lib "$deps" libjpeg libjpeg-turbo laptap_web_recipe_libjpeg
  laptap_web_lib "$deps" freetype freetype laptap_web_recipe_freetype zlib
  laptap_web_lib "$deps" sdl2 libsdl2 laptap_web_recipe_sdl2
  laptap_web_lib "$deps" sdl2_mixer libsdl2-mixer laptap_web_recipe_sdl2_mixer sdl2
  laptap_web_lib "$deps" mpg123 mpg123 laptap_web_recipe_mpg123
  laptap_web_lib "$deps" box2d box2d laptap_web_recipe_box2d
  laptap_web_lib "$deps" tinyxml2 tinyxml2 laptap_web_recipe_tinyxml2
  laptap_web_lib "$deps" glm glm laptap_web_recipe_glm
}
