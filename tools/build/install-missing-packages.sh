#!/usr/bin/env bash
# Installs whichever of the Debian packages named are missing, with apt-get. The package lists are
# updated first when something is missing, or when DEMO_APT_UPDATE=1 says the sources changed.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
arch=$(dpkg --print-architecture)
# A name without an architecture means this machine's: another architecture's copy (multiarch
# libraries of a cross build) does not count. Packages for all architectures have no qualifier.
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1:$arch" 2>/dev/null || dpkg-query -W -f='${Status}' "$1" 2>/dev/null)
  [[ "$status" == *"install ok installed"* ]]
}
for package in "$@"; do
  if [[ $package == *:* ]]; then
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  else
    installed "$package" || missing+=("$package")
  fi
done
if ((${#missing[@]})) || [ "${DEMO_APT_UPDATE:-0}" = 1 ]; then
  $sudo apt-get -o DPkg::Lock::Timeout=900 update
fi
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
    --no-install-recommends "${missing[@]}"
fi
