#!/usr/bin/env bash
# Installs what the project needs on Debian 12 (idempotent; quick when everything is there).
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  libzip-dev zlib1g-dev libsodium-dev libsqlite3-dev
  libpq-dev libcups2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql fonts-wqy-microhei fonts-noto-cjk poppler-utils unzip python3-openpyxl
  xvfb xauth qt6-translations-l10n faketime
  clang libclang-rt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "安装缺少的软件包: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
