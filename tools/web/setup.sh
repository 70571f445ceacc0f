# Sourced by ./play --web and ./check after tools/setup.sh: installs the web
# toolchain (Debian's emscripten, chromium, node and npm), builds the libraries
# the game needs for the browser from Debian's source packages, and builds the
# game for the web into build-web/. A second run with nothing changed installs,
# downloads and rebuilds nothing.
#
#   build-web/toolchain/   emscripten's configuration, with its cache (the
#                          system libraries it builds on first use) here
#   build-web/deps/        the libraries: apt's lists and the source packages
#                          (apt/, src/), their builds (build/), what they
#                          install (prefix/) and one stamp each (stamps/)
#   build-web/npm/         playwright-core for the browser tests
#   build-web/             the game's own CMake build: laptap.js, .wasm, .data
#                          and the page, in build-web/site/

LAPTAP_WEB_PACKAGES=(emscripten chromium nodejs python3 dpkg-dev)

laptap_web_fail() {
  echo "laptap: $*" >&2
  echo "laptap: the web toolchain cannot be installed, so the web build and its browser tests cannot run" >&2
  exit 1
}

laptap_web_install_packages() {
  local packages=("${LAPTAP_WEB_PACKAGES[@]}")
  # A node that is not Debian's may bring its own npm; Debian's npm would
  # replace that node.
  command -v npm >/dev/null 2>&1 || packages+=(npm)
  if ! (laptap_install_package_list "${packages[@]}"); then
    laptap_web_fail "installing ${packages[*]} failed"
  fi
  for tool in emcc emcmake chromium node npm python3 dpkg-source; do
    command -v "$tool" >/dev/null 2>&1 || laptap_web_fail "$tool is not on the PATH after installing its package"
  done
}

# emscripten's own configuration keeps its cache frozen in /usr/share; ours is
# a copy with the cache here, unfrozen, so its first compile can fill it.
laptap_web_toolchain() {
  local dir="$1/toolchain"
  local emcc_dir
  emcc_dir=$(dirname "$(readlink -f "$(command -v emcc)")")
  local system_config="$emcc_dir/.emscripten"
  [[ -f "$system_config" ]] || laptap_web_fail "emscripten's configuration $system_config is missing"
  mkdir -p "$dir/cache"
  local config="$dir/emscripten.config"
  local wanted
  # emscripten's JavaScript tools load Debian's node modules (acorn, ...),
  # which a node that is not Debian's own does not look for.
  wanted=$(sed -e 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' "$system_config"
           echo
           echo "CACHE = '$(cd "$dir/cache" && pwd)'"
           echo "import os"
           echo "os.environ['NODE_PATH'] = os.pathsep.join(filter(None, ['/usr/share/nodejs', os.environ.get('NODE_PATH')]))")
  [[ -f "$config" && "$(cat "$config")" == "$wanted" ]] || printf '%s\n' "$wanted" > "$config"
  export EM_CONFIG="$(cd "$dir" && pwd)/emscripten.config"
}

source "$(dirname "${BASH_SOURCE[0]}")/deps.sh"

# The game for the browser: the native build's assets, packed with it.
laptap_web_build() {
  local dir="$1" assets="$2"
  local prefix
  prefix="$(cd "$dir/deps/prefix" && pwd)"
  # The compiler and the linker find our configuration of emscripten in any
  # build of this folder, also one started by hand (cmake --build build-web).
  local launcher="env;EM_CONFIG=$EM_CONFIG"
  emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAPTAP_WERROR=ON \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DCMAKE_C_LINKER_LAUNCHER="$launcher" -DCMAKE_CXX_LINKER_LAUNCHER="$launcher" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DLAPTAP_WEB_ASSETS="$assets" >/dev/null 2> >(grep -v "^configure: " >&2) ||
    { echo "laptap: configuring the web build failed" >&2; return 1; }
  local -
  set -o pipefail
  # The asset packer's reminder is for builds that link it differently.
  if ! cmake --build "$dir" -- --quiet 2>&1 |
       { grep -v -e "^ninja: no work to do" -e "^Remember to build the main file with" || true; }; then
    echo "laptap: the web build failed; see the messages above" >&2
    return 1
  fi
}

# playwright-core at the version the lock file names, for the browser tests.
laptap_web_npm() {
  local dir="$1/npm"
  mkdir -p "$dir"
  local lock=tests/web/package-lock.json
  if [[ -f "$dir/package-lock.json" ]] && cmp -s "$lock" "$dir/package-lock.json" && [[ -d "$dir/node_modules/playwright-core" ]]; then
    return 0
  fi
  cp tests/web/package.json "$lock" "$dir/"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    laptap_web_fail "npm could not install playwright-core into $dir"
}

# Everything ./play --web and ./check need, in order.
laptap_web_setup() {
  local dir="$1" assets="$2"
  laptap_web_install_packages
  laptap_web_toolchain "$dir"
  laptap_web_deps "$dir"
  laptap_web_build "$dir" "$assets"
}
