# Sourced by ./play and ./check: installs the Debian packages the game needs
# when they are missing, then configures and builds into build/.
# A second run with nothing changed installs and rebuilds nothing.

LAPTAP_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-mixer-dev libmpg123-dev libbox2d-dev libtinyxml2-dev libglm-dev
  libfreetype-dev libpng-dev libjpeg-dev libmp3lame-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libbenchmark-dev nlohmann-json3-dev openjdk-17-jdk-headless xvfb
  libx11-dev openbox x11-apps x11-utils xdotool imagemagick
)

laptap_install_packages() {
  laptap_install_package_list "${LAPTAP_PACKAGES[@]}"
}

# Installs those of the given Debian packages that are missing.
laptap_install_package_list() {
  local missing=()
  local status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
    [[ "$status" == ii* ]] || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "laptap: installing ${missing[*]}"
  local apt=(apt-get)
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      apt=(sudo apt-get)
    else
      echo "laptap: these Debian packages are missing; install them with:"
      echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}"
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}

laptap_build() {
  local build_dir="$1"
  shift
  # Configure every time: cmake is quick when nothing changed, and an existing
  # build folder then keeps warnings as errors too.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAPTAP_WERROR=ON "$@" >/dev/null
  # A failed build stops the caller with the compiler's own message and a
  # non-zero status; only ninja's "no work to do" line is kept out of the way.
  local -
  set -o pipefail
  if ! cmake --build "$build_dir" -- --quiet 2>&1 | { grep -v "^ninja: no work to do" || true; }; then
    echo "laptap: the build failed; see the messages above" >&2
    return 1
  fi
}
