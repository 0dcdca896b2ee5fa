# Installs what the build and the tests need; sourced by ./test and ./run.
# Quiet and quick when everything is already there.

TV_APT_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  nlohmann-json3-dev libre2-dev libssl-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)

tv_missing_apt() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  printf '%s\n' "${missing[@]}"
}

tv_install_apt() {
  local missing
  mapfile -t missing < <(tv_missing_apt "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  [ -z "${missing[0]}" ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

tv_setup() {
  tv_install_apt "${TV_APT_PACKAGES[@]}"
}
