#!/usr/bin/env bash
# A save over a file on a real full disk: a small tmpfs is mounted in a
# private mount namespace (so it goes away with the namespace, whichever way
# the test ends), an old file is put on it, the rest is filled, and the save
# must return 0, leave the old file byte for byte and no temporary file.
# Where this machine cannot mount (not root, no namespaces), it says so and
# skips.
#   usage: full_disk.sh WINEPREFIX SAVE_APM_EXE WORK_FOLDER
set -u
prefix=$1 exe=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$here/../../scripts/wine-run.sh

if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null 2>&1; then
  echo "skipped: mounting a small disk needs root and unshare"
  exit 0
fi
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "skipped: this machine allows no private mount namespace"
  exit 0
fi
# The folder is the test's own, in the build tree; nothing else is removed.
case $work in
  */full_disk) ;;
  *) echo "refusing to use $work as the full-disk test's folder"; exit 1 ;;
esac
rm -rf "$work"
mkdir -p "$work/disk"
# The prefix's server must start inside the namespace to see the mount.
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1

unshare --mount --propagation private bash -s "$prefix" "$exe" "$work" "$wine_run" <<'INSIDE'
set -u
prefix=$1 exe=$2 work=$3 wine_run=$4
disk=$work/disk
# The server started in here sees the mount: it must not outlive the test.
trap 'WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1' EXIT
if ! mount -t tmpfs -o size=512k tmpfs "$disk" 2>"$work/mount.err"; then
  echo "skipped: cannot mount a tmpfs here ($(cat "$work/mount.err"))"
  exit 0
fi
head -c 20000 /dev/urandom >"$disk/old.apm"
old_sum=$(md5sum <"$disk/old.apm")
dd if=/dev/zero of="$disk/filler" bs=4096 >/dev/null 2>&1
free=$(df --output=avail -B1 "$disk" | tail -1 | tr -d ' ')
echo "disk full: $free bytes free"
result=$(timeout 120 "$wine_run" "$prefix" "$exe" "Z:$disk/old.apm" | tr -d '\r' | tail -1)
WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1
status=0
[ "$result" = 0 ] || { echo "FAILED: the save on a full disk returned '$result', expected 0"; status=1; }
[ "$(md5sum <"$disk/old.apm")" = "$old_sum" ] || { echo "FAILED: the old file changed"; status=1; }
left=$(find "$disk" -name 'gfl*.tmp' | wc -l)
[ "$left" -eq 0 ] || { echo "FAILED: $left temporary files left on the disk"; status=1; }
ls -la "$disk"
umount "$disk"
[ "$status" -eq 0 ] && echo "a save on a full disk returned 0, left the old file intact and nothing else"
exit $status
INSIDE
