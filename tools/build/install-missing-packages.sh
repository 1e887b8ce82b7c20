#!/usr/bin/env bash
# Installs whichever of the Debian packages named are missing, with apt-get. The package lists are
# updated first when something is missing, or when DEMO_APT_UPDATE=1 says the sources changed.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})) || [ "${DEMO_APT_UPDATE:-0}" = 1 ]; then
  $sudo apt-get -o DPkg::Lock::Timeout=900 update
fi
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
    --no-install-recommends "${missing[@]}"
fi
