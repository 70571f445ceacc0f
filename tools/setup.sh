# Sourced by ./play and ./check: installs the Debian packages the game needs
# when they are missing, then configures and builds into build/.
# A second run with nothing changed installs and rebuilds nothing.

LAPTAP_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-mixer-dev libbox2d-dev libtinyxml2-dev libglm-dev
  libfreetype-dev libpng-dev libjpeg-dev libmp3lame-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libbenchmark-dev nlohmann-json3-dev openjdk-17-jdk-headless
)

laptap_install_packages() {
  local missing=()
  local status
  for p in "${LAPTAP_PACKAGES[@]}"; do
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
  if [[ ! -f "$build_dir/build.ninja" ]]; then
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAPTAP_WERROR=ON "$@" >/dev/null
  fi
  cmake --build "$build_dir" -- --quiet | grep -v "^ninja: no work to do" || true
}
