#!/usr/bin/env bash
# Builds and checks the project on a fresh Debian system of another release, made here with
# debootstrap (minbase, packages from the Debian archive this machine's apt uses): there,
# scripts/setup.sh as it stands, the Release build with no warning, every test but the ten-minute
# sound-server run, each quick test program whole, and the install check with the package built
# there. Needs root (it runs sudo otherwise) and the archive; without either it fails, saying so.
# Usage: scripts/check-release.sh [suite] (default trixie, Debian 13). On a machine that runs that
# release already the other checks of scripts/test.sh are this one, and it says so.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
suite="${1:-trixie}"

if [ "$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")" = "$suite" ]; then
  echo "check-release: this machine runs $suite: the checks of scripts/test.sh ran on it"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  exec sudo "$0" "$@"
fi
for tool in debootstrap git rsync; do
  command -v "$tool" >/dev/null || {
    echo "check-release: $tool is missing: run scripts/setup.sh" >&2
    exit 1
  }
done

# The archive this machine installs from: the first source of Debian's main component that is
# not the security archive.
mirror="$(apt-get indextargets --format '$(REPO_URI) $(COMPONENT)' 'Created-By: Packages' \
  2>/dev/null | awk '$2 == "main" && $1 !~ /security/ {print $1; exit}')"
if [ -z "$mirror" ]; then
  echo "check-release: apt names no Debian archive to make a $suite system from" >&2
  exit 1
fi

system="$(mktemp -d /var/tmp/ionarvo-"$suite".XXXXXX)"
chmod 755 "$system" # the system's root folder, which its users other than root must reach
mounts=(proc sys dev dev/pts dev/shm)
cleanup() {
  # Whatever the checks left running in there (a sound server, an X server) holds its mounts.
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$system" ] && kill -KILL "${p#/proc/}" 2>/dev/null
  done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    mountpoint -q "$system/${mounts[i]}" && { umount "$system/${mounts[i]}" ||
      umount -l "$system/${mounts[i]}"; }
  done
  rm -rf --one-file-system "$system"
}
trap cleanup EXIT

start=$SECONDS
echo "check-release: making a Debian $suite system in $system from $mirror"
if ! debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$system" "$mirror" \
  >"$system.debootstrap.log" 2>&1; then
  tail -n 15 "$system.debootstrap.log" >&2
  echo "check-release: no Debian $suite system could be made (is the Debian archive reachable?)" >&2
  rm -f "$system.debootstrap.log"
  exit 1
fi
rm -f "$system.debootstrap.log"
echo "check-release: the $suite system is made in $((SECONDS - start)) s"

cp /etc/resolv.conf "$system/etc/resolv.conf"
mount --bind /proc "$system/proc" && mount --bind /sys "$system/sys" &&
  mount --bind /dev "$system/dev" && mount --bind /dev/pts "$system/dev/pts" &&
  mount -t tmpfs -o mode=1777 tmpfs "$system/dev/shm" || {
  echo "check-release: the $suite system's /proc, /sys and /dev could not be mounted" >&2
  exit 1
}

# The project as it stands here, committed or not, without what was built from it.
tree="$system/root/ionarvo"
mkdir -p "$tree"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  rsync -r --links --perms --from0 --files-from=- --ignore-missing-args ./ "$tree/") || {
  echo "check-release: the project could not be copied into the $suite system" >&2
  exit 1
}

# A user's session there: a clean environment, the one this machine's CI gives (CI=true) kept.
chroot "$system" /usr/bin/env -i HOME=/root TERM=dumb CI="${CI:-}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash /root/ionarvo/scripts/release-steps.sh
