#!/usr/bin/env bash
# Builds and checks the project on a fresh Debian system of another release, made here with
# mmdebstrap (minbase, packages from the Debian archive this machine's apt uses): there,
# scripts/setup.sh as it stands, the Release build with no warning, every test but the ten-minute
# sound-server run, each quick test program whole, and the install check with the package built
# there. Needs root (it runs sudo otherwise) and the archive; without either it fails, saying so.
#
# The system is made in memory, in a mount and PID namespace of the check's own, and is used
# there: no mount made for it is seen on this machine, and when the check ends, however it ends
# (killed included), the kernel ends every process of it and takes its mounts and its files away
# with the namespace. Nothing on this machine is unmounted or removed. Kept between runs, in
# root's ${XDG_CACHE_HOME:-~/.cache}/ionarvo/RELEASE-ARCH: the packages downloaded for the system
# (apt fetches only what the archive changed since, and drops what it no longer has) and the
# compiler cache of the build there; removing that folder only makes the next run fetch and
# build everything again.
# Usage: scripts/check-release.sh [release] (default trixie, Debian 13). On a machine that runs
# that release already the other checks of scripts/test.sh are this one, and it says so.
set -uo pipefail

say() { echo "check-release: $*"; }
fail() {
  echo "check-release: $*" >&2
  exit 1
}

if [ "${1:-}" = "--in-namespace" ]; then
  in_namespace=1
  shift
fi
suite="${1:-trixie}"
# The name becomes part of paths and of apt's sources: only a plain release name is taken.
[[ "$suite" =~ ^[A-Za-z0-9-]+$ ]] ||
  fail "'$suite' is not a release name (letters, digits and '-' only, such as trixie)"

outside() {
  if [ "$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")" = "$suite" ]; then
    say "this machine runs $suite: the checks of scripts/test.sh ran on it"
    exit 0
  fi
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
  fi
  local tool
  for tool in mmdebstrap unshare chroot git rsync flock ip; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
  done

  # The archive this machine installs from: the first source of Debian's main component that is
  # not the security archive.
  mirror="$(apt-get indextargets --format '$(REPO_URI) $(COMPONENT)' 'Created-By: Packages' \
    2>/dev/null | awk '$2 == "main" && $1 !~ /security/ {print $1; exit}')"
  [ -n "$mirror" ] || fail "apt names no Debian archive to make a $suite system from"

  cache="$("$(dirname "$0")/cache-dir.sh")/$suite-$(dpkg --print-architecture)"
  # The system is mounted on /mnt inside the namespace, which hides what lies under it there.
  [[ "$cache" == /mnt || "$cache" == /mnt/* ]] &&
    fail "the cache folder $cache lies under /mnt, where the system is made: set XDG_CACHE_HOME"
  mkdir -p "$cache/archives/partial" "$cache/ccache" 2>/dev/null && [ -w "$cache" ] ||
    fail "the cache folder $cache could not be made or written"
  export MIRROR="$mirror" CACHE="$cache"

  # --kill-child: if this process dies, even by SIGKILL, the namespace's first process is killed
  # and with it every other one of the namespace.
  exec unshare --mount --pid --ipc --fork --propagation private --kill-child=SIGKILL -- \
    bash "$0" --in-namespace "$suite"
}

inside() {
  local root system=/mnt/system start
  root="$(cd "$(dirname "$0")/.." && pwd)" || exit 1
  # Two checks at once would share the kept packages and apt's lock on them: one waits.
  exec {lock}>"$CACHE/lock" || fail "the cache folder $CACHE could not be written"
  flock -n "$lock" || {
    say "waiting for another check that uses $CACHE"
    flock "$lock"
  }

  # From here, everything mounted is this namespace's own. The project is read from the
  # working directory, which stays reachable whatever is mounted over its path.
  cd "$root" || exit 1
  mount -t tmpfs -o mode=755 ionarvo-check /mnt ||
    fail "no file system could be mounted for the system"
  mkdir -p /mnt/cache "$system" && mount --bind "$CACHE" /mnt/cache &&
    mount -t tmpfs -o mode=1777 tmp /tmp ||
    fail "the check's own /tmp and cache could not be mounted"
  export TMPDIR=/tmp

  start=$SECONDS
  say "making a Debian $suite system from $MIRROR"
  # Each download is tried again before apt gives up; the packages stay in the cache.
  if ! mmdebstrap --mode=root --variant=minbase --format=directory \
    --include=git,ca-certificates --aptopt='Acquire::Retries "5"' \
    --skip=essential/unlink --skip=cleanup/apt/cache \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
    --setup-hook='mount --bind /mnt/cache/archives "$1/var/cache/apt/archives"' \
    "$suite" "$system" "$MIRROR" >/tmp/mmdebstrap.log 2>&1; then
    tail -n 15 /tmp/mmdebstrap.log >&2
    fail "no Debian $suite system could be made (is the Debian archive reachable, and is" \
      "there room in memory and in $CACHE? see above)"
  fi
  say "the $suite system is made in $((SECONDS - start)) s"

  # Its own /proc (of this PID namespace), a read-only /sys, and a /dev of its own with only
  # the usual device nodes and pseudo-terminals of its own: nothing of this machine's /dev.
  cp /etc/resolv.conf "$system/etc/resolv.conf"
  mountpoint -q "$system/var/cache/apt/archives" ||
    mount --bind /mnt/cache/archives "$system/var/cache/apt/archives"
  mkdir -p "$system/root/.cache/ionarvo/ccache"
  mount -t proc proc "$system/proc" && mount -t sysfs -o ro sysfs "$system/sys" &&
    mount -t tmpfs -o mode=755 dev "$system/dev" &&
    mount --bind /mnt/cache/ccache "$system/root/.cache/ionarvo/ccache" || {
    fail "the $suite system's /proc, /sys, /dev and cache could not be mounted"
  }
  local node
  for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
    set -- $node
    mknod -m 666 "$system/dev/$1" c "$2" "$3" || fail "no /dev/$1 in the $suite system"
  done
  mkdir -p "$system/dev/pts" "$system/dev/shm" &&
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$system/dev/pts" &&
    ln -s pts/ptmx "$system/dev/ptmx" && mount -t tmpfs -o mode=1777 shm "$system/dev/shm" &&
    ln -s /proc/self/fd "$system/dev/fd" || fail "the $suite system's /dev could not be made"

  # The project as it stands here, committed or not, without what was built from it.
  local tree="$system/root/ionarvo"
  mkdir -p "$tree"
  git ls-files -z --cached --others --exclude-standard |
    rsync -r --links --perms --from0 --files-from=- --ignore-missing-args ./ "$tree/" ||
    fail "the project could not be copied into the $suite system"

  # A user's session there: a clean environment, the one this machine's CI gives (CI=true) kept.
  session() {
    chroot "$system" /usr/bin/env -i HOME=/root TERM=dumb CI="${CI:-}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
  }
  session bash /root/ionarvo/scripts/release-steps.sh setup || return 1
  # The build and the tests want no network, and a network of their own keeps the servers they
  # start (X, Wayland, sound, D-Bus, whose sockets may be abstract) apart from this machine's.
  export -f session
  export system
  unshare --net -- bash -c 'ip link set lo up &&
    session bash /root/ionarvo/scripts/release-steps.sh checks'
  local status=$?
  # What the archive no longer has is dropped from the kept packages.
  chroot "$system" apt-get autoclean -qq >/dev/null 2>&1
  return "$status"
}

if [ -n "${in_namespace:-}" ]; then
  inside
else
  outside "$@"
fi
