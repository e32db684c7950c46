#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures what scripts/play.sh costs a player on a fresh, minimal Debian 12: how many packages it
# installs and how long it takes from its start until the game's window is on screen.
#
# Usage: scripts/measure-play-setup.sh SOURCE_TREE WORK_DIR    (as root, with debootstrap, Xvfb and
#                                                              xdotool on this machine)
#
# SOURCE_TREE is the tree whose play.sh is measured (a checkout or an exported commit). WORK_DIR
# (under /var/tmp, say) gets a minimal Debian 12 root made by debootstrap, kept as base/ and
# reused by later runs, and a copy of it, root/, in which play.sh runs. The window is watched for
# from outside the root, on a virtual X server whose socket the root shares. Prints one line:
#   packages before N, after N, installed N; play.sh to window S s
set -euo pipefail
shopt -s inherit_errexit

readonly source_tree=$(cd "$1" && pwd)
readonly work_dir=$2
readonly mirror=http://deb.debian.org/debian
readonly window_patience_s=3600

mkdir -p "$work_dir"
readonly base=$work_dir/base root=$work_dir/root

if [[ ! -x $base/usr/bin/apt-get ]]; then
    rm -rf "$base"
    debootstrap --variant=minbase bookworm "$base" "$mirror" >"$work_dir/debootstrap.log" 2>&1
fi

cleanup() {
    for mount in tmp/.X11-unix dev/pts dev proc; do
        umount -l "$root/$mount" 2>/dev/null || true
    done
    [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
    # play.sh ends by exec'ing the game, so this one process is the game by then.
    [[ -n ${play_pid:-} ]] && kill "$play_pid" 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$root"
cp -a "$base" "$root"
mkdir -p "$root/src"
cp -a "$source_tree/." "$root/src/"
rm -rf "$root/src/build" "$root/src/.git"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cp /etc/resolv.conf "$root/etc/resolv.conf"

count_packages() {
    chroot "$root" dpkg-query -W -f='${db:Status-Status}\n' | grep -c '^installed$'
}
readonly before=$(count_packages)

Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work_dir/display" \
    2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s $work_dir/display ]] && break
    sleep 0.1
done
readonly display=:$(head -n1 "$work_dir/display")

readonly started_ns=$(date +%s%N)
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DISPLAY="$display" \
    SDL_AUDIODRIVER=dummy bash /src/scripts/play.sh >"$work_dir/play.log" 2>&1 &
play_pid=$!
if ! DISPLAY=$display timeout "$window_patience_s" \
    xdotool search --sync --onlyvisible --name '^Halvoro$' >/dev/null; then
    echo "measure-play-setup: no window; see $work_dir/play.log" >&2
    exit 1
fi
readonly ended_ns=$(date +%s%N)
readonly after=$(count_packages)

echo "packages before $before, after $after, installed $((after - before));" \
    "play.sh to window $(((ended_ns - started_ns) / 1000000000)) s"
