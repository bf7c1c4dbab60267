#!/usr/bin/env bash
# Installs every Debian package the build, the run and the tests need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config ccache clang lld libclang-rt-14-dev \
  qt6-base-dev qt6-image-formats-plugins qt6-multimedia-dev libgl-dev \
  libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev libzimg-dev \
  libpugixml-dev libburn-dev libdvdread-dev libdvdnav-dev libssl-dev zlib1g-dev libgif-dev \
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core adwaita-icon-theme shared-mime-info \
  dvdauthor genisoimage ffmpeg ca-certificates dbus-daemon poppler-utils \
  libxcb1-dev xvfb openbox x11-utils xdotool >/dev/null
