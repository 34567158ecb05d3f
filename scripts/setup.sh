#!/usr/bin/env bash
# Installs the Debian packages the project needs (those missing only) and
# builds everything into build/. Safe to run again. With ZYMLAN_WERROR=ON
# (scripts/test.sh) every compiler warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ clang lld cmake make pkg-config libgtest-dev libncurses-dev tmux
          lhasa jlha-utils arj arc zip unzip p7zip-full unrar-free
          dpkg-dev file groff-base man-db systemd libsystemd-dev lintian
          samba smbclient dosbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
fi

# ZYMLAN_WERROR=ON (the test command) makes warnings fail the build; without
# it build/ keeps what it was configured with last, so nothing is rebuilt.
werror=()
[ -n "${ZYMLAN_WERROR:-}" ] && werror=(-DZYMLAN_WERROR="$ZYMLAN_WERROR")
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" >/dev/null
cmake --build build -j"$(nproc)"
