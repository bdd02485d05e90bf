#!/usr/bin/env bash
# The Debian package as a user meets it. Built by scripts/package in a fresh clone of the
# repository, it holds what `cmake --install` installs (to /usr) and what Debian wants beside
# it, depends on the packages of every shared library the program links and on a General MIDI
# SoundFont and the Japanese fonts, and lintian finds no error in it. Installed with apt into a
# fresh Debian 12 root (made with debootstrap), the program starts from its menu entry's command
# as a user would, on an X server of its own, and plays: its window shows and its built-in
# synthesizer is up in a JACK server (dummy driver). Purged, it leaves no file behind.
#
# Usage: tests/package/package_test.sh [WORK_DIR]     (WORK_DIR: build/package-test)
# Needs root (it makes a chroot; otherwise it runs itself through sudo) and Debian's mirror.
# The clone is of the committed HEAD. The debootstrapped root is kept in WORK_DIR as a tar and
# reused for a week; every run unpacks it afresh and installs into the copy.
set -euo pipefail
# (No `| head` and no early awk exit in this script: under pipefail the writer's SIGPIPE would
# fail the pipeline.)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mkdir -p "${1:-$root/build/package-test}" && cd "${1:-$root/build/package-test}" && pwd)
if [ "$(id -u)" -ne 0 ]; then exec sudo "$0" "$work"; fi

suite=bookworm
chroot_dir=$work/root
base_tar=$work/$suite-base.tar
pids=()
mounts=()
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "ok    $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1"; }
check() { # check NAME COMMAND...: passes when the command succeeds
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
seconds_since() { echo $(($(date +%s) - $1)); }
summary() { echo "package: $passed passed, $failed failed"; }
abort() {
    summary
    exit 1
}

mounted_under() { grep -c " $1[/ ]" /proc/mounts || true; }
cleanup() {
    local pid i
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || true; done
    # Never delete through a mount that is still there (it would reach the host's files).
    if [ -d "$chroot_dir" ] && [ "$(mounted_under "$chroot_dir")" -eq 0 ]; then
        rm -rf --one-file-system "$chroot_dir"
    fi
}
trap cleanup EXIT
in_root() { chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"; }
bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounts+=("$2")
}

# --- A fresh Debian 12 root, made while the package builds ---------------------------------
# The mirror is the one this machine's apt uses for the release (debootstrap's own otherwise).
mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 2>/dev/null |
    awk -v s=$suite '$1 == s && !found { print $2; found = 1 }')
rm -rf --one-file-system "$chroot_dir"
[ "$(mounted_under "$chroot_dir")" -eq 0 ] || { echo "mounts left under $chroot_dir"; exit 1; }
if [ -z "$(find "$base_tar" -mtime -7 2>/dev/null)" ]; then
    rm -f "$base_tar"
    (
        start=$(date +%s)
        debootstrap --variant=minbase $suite "$work/base" ${mirror:+"$mirror"} \
            >"$work/debootstrap.log" 2>&1
        tar -C "$work/base" -cf "$base_tar.part" . && mv "$base_tar.part" "$base_tar"
        rm -rf --one-file-system "$work/base"
        echo "debootstrap of $suite took $(seconds_since "$start") s"
    ) &
    debootstrap_pid=$!
else
    echo "reusing the $suite root in $base_tar"
    debootstrap_pid=
fi

# --- The package, from a fresh clone --------------------------------------------------------
rm -rf "$work/src"
git clone -q "$root" "$work/src"
build=$work/src/build-package
start=$(date +%s)
if "$work/src/scripts/package" "$build" >"$work/package.log" 2>&1; then
    pass "scripts/package builds the package in a fresh clone ($(seconds_since "$start") s)"
else
    fail "scripts/package builds the package in a fresh clone (see $work/package.log)"
    tail -20 "$work/package.log"
    abort
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/plinkor_${version}_$(dpkg --print-architecture).deb
check "the package is named plinkor_VERSION_ARCH.deb with the project's version $version" \
    test -f "$deb"
[ -f "$deb" ] || abort

# --- Its control fields -------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is plinkor" test "$(field Package)" = plinkor
check "Version is the project's version" test "$(field Version)" = "$version"
check "Section is sound" test "$(field Section)" = sound
check "Maintainer is a name with an address" \
    grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)"
check "Description has a summary and a few lines" \
    test "$(field Description | sed -n '1p' | wc -w)" -ge 3 -a "$(field Description | wc -l)" -ge 3
depends=$(field Depends | tr ',' '\n' | sed 's/([^)]*)//g; s/^ *//; s/ *$//')
has_dependency() { grep -qxF "$1" <<<"$depends"; }
# Each package that a dependency names, alternatives ("a | b") one by one.
alternatives=$(tr '|' '\n' <<<"$depends" | sed 's/^ *//; s/ *$//')
has_alternative() { grep -qxF "$1" <<<"$alternatives"; }
check "it depends on a General MIDI SoundFont" \
    has_dependency "timgm6mb-soundfont | fluid-soundfont-gm | sf2-soundfont-gm"
check "it depends on the Japanese fonts" has_dependency fonts-ipafont-gothic
# The packages of the program's shared libraries, found here from the binary itself: each
# library it needs, the file the dynamic linker loads for it, that file's package.
mkdir -p "$work/contents" && rm -rf "${work:?}/contents"/*
dpkg-deb -x "$deb" "$work/contents"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
missing=()
libraries=$(objdump -p "$work/contents/usr/bin/plinkor" | awk '$1 == "NEEDED" { print $2 }')
for library in $libraries; do
    path=$(ldconfig -p | awk -v l="$library" '$1 == l && /x86-64/ && !found { print $NF; found = 1 }')
    # By the real file's name: /lib and /usr/lib are one folder, and dpkg knows only one of them.
    real=$(basename "$(realpath "$path")")
    owner=$(dpkg -S "*/$multiarch/$real" 2>/dev/null | awk -F: 'NR == 1 { print $1 }')
    has_alternative "$owner" || missing+=("$owner ($library)")
done
count=$(wc -w <<<"$libraries")
check "it depends on the package of each of its $count shared libraries${missing:+: \
missing ${missing[*]}}" test ${#missing[@]} -eq 0

# --- Its files: what `cmake --install` installs, and the Debian documentation ----------------
staged=$work/staged
rm -rf "$staged"
DESTDIR=$staged cmake --install "$build" --prefix /usr >/dev/null
expected=$( (
    cd "$staged" &&
        find . ! -type d | sed -E 's|^(\./usr/share/man/.*)$|\1.gz|; s|\.gz\.gz$|.gz|'
    echo ./usr/share/doc/plinkor/copyright
    echo ./usr/share/doc/plinkor/changelog.gz
) | sort)
actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
if [ "$expected" = "$actual" ]; then
    pass "it holds what cmake --install installs (manual pages compressed), copyright, changelog"
else
    fail "its files differ from what cmake --install installs (<: install, >: package)"
    diff <(echo "$expected") <(echo "$actual") || true
fi
entry=usr/share/applications/org.plinkor.Plinkor.desktop
# The entry starts /usr/bin/plinkor in the settings folder ~/.config/plinkor (a shell makes it).
check "its menu entry starts /usr/bin/plinkor" \
    grep -qx 'Exec=/bin/sh -c ".*" "/usr/bin/plinkor"' "$work/contents/$entry"
check "its files are owned by root" \
    test -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')"

# --- lintian ------------------------------------------------------------------------------
lintian_out=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$lintian_out" ] || echo "$lintian_out"
check "lintian reports no error" test -z "$(grep '^E:' <<<"$lintian_out")"

# --- Installed with apt into the fresh root -------------------------------------------------
if [ -n "$debootstrap_pid" ]; then
    if ! wait "$debootstrap_pid"; then
        fail "debootstrap makes a $suite root (see $work/debootstrap.log)"
        abort
    fi
fi
mkdir -p "$chroot_dir"
tar -C "$chroot_dir" -xf "$base_tar"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
cp "$deb" "$chroot_dir/tmp/"
mount -t proc proc "$chroot_dir/proc"
mounts+=("$chroot_dir/proc")
start=$(date +%s)
name=$(basename "$deb")
# Without the recommended packages: what it depends on must be enough.
if in_root sh -c "apt-get update -q && apt-get install -y -q --no-install-recommends /tmp/$name" \
    >"$work/install.log" 2>&1; then
    pass "apt-get install ./$name installs it and its dependencies in a fresh $suite \
($(seconds_since "$start") s)"
else
    fail "apt-get install ./$name in a fresh $suite (see $work/install.log)"
    tail -20 "$work/install.log"
    abort
fi
rm "$chroot_dir/tmp/$name"
check "dpkg has it installed" \
    test "$(in_root dpkg-query -W -f='${Status}' plinkor)" = "install ok installed"
check "the SoundFont the program looks for first is there" \
    test "$(head -c 4 "$chroot_dir/usr/share/sounds/sf2/default-GM.sf2" 2>/dev/null)" = RIFF
check "the Japanese fonts are there" grep -q IPAGothic <<<"$(in_root fc-list)"

# --- Started as a user would, on an X server and a JACK server of its own -------------------
# The player's user id is one that no user of this machine has, as their processes run here too.
uid=59000
while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
in_root useradd --create-home --uid "$uid" player
display=$((600 + $$ % 300))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -nolisten tcp -noreset -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
jack_name=plinkor-package-$$
# The JACK server runs outside the root under the player's user id, sharing with the program
# only the root's own /dev/shm (where JACK keeps its sockets and tables); so it meets none of
# the other JACK servers on this machine and their table of servers, which has few places.
mount -t tmpfs -o mode=1777 tmpfs "$chroot_dir/dev/shm"
mounts+=("$chroot_dir/dev/shm")
as_player=(
    unshare --mount sh -c 'mount --bind "$0" /dev/shm && exec "$@"' "$chroot_dir/dev/shm"
    setpriv --reuid="$uid" --regid="$uid" --clear-groups env -i HOME=/tmp PATH=/usr/bin:/bin
    JACK_DEFAULT_SERVER="$jack_name" JACK_NO_START_SERVER=1
)
as_player() { "${as_player[@]}" "$@"; }
# A plain command, not the function: so $! is the server itself (every step execs the next).
"${as_player[@]}" jackd --no-realtime -t 10000 -n "$jack_name" -d dummy -r 48000 -p 256 \
    >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_up() { as_player jack_wait -w -t 10 >/dev/null 2>&1; }
check "a JACK server (dummy driver) is up for it" jack_up
# The program's view of the X server: its socket.
bind /tmp/.X11-unix "$chroot_dir/tmp/.X11-unix"

# The menu entry's command as the desktop runs it: the value's escaped backslashes undone, the
# rest is quoted as a shell quotes.
command=$(sed -n 's/^Exec=//p' "$chroot_dir/$entry" | sed 's/\\\\/\\/g')
chroot --userspec=player:player "$chroot_dir" env -i HOME=/home/player PATH=/usr/bin:/bin \
    LANG=C.UTF-8 DISPLAY=":$display" JACK_DEFAULT_SERVER="$jack_name" JACK_NO_START_SERVER=1 \
    sh -c 'cd && eval "exec $0"' "$command" >"$work/program.log" 2>&1 &
program=$!
pids+=("$program")
window=
for _ in $(seq 100); do
    window=$(DISPLAY=":$display" xdotool search --onlyvisible --pid "$program" 2>/dev/null) || true
    [ -n "$window" ] && break
    sleep 0.1
done
check "its window appears" test -n "$window"
sleep 3
check "it keeps running" kill -0 "$program"
check "it runs in its settings folder ~/.config/plinkor" \
    test "$(readlink "/proc/$program/cwd")" = "$chroot_dir/home/player/.config/plinkor"
check "its built-in synthesizer plays into the JACK server" \
    grep -q fluidsynth <<<"$(as_player jack_lsp 2>/dev/null)"
DISPLAY=":$display" import -window root "$work/installed-program.png" 2>/dev/null || true
for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
pids=()
check "the program and its JACK server have ended" test -z "$(pgrep -u "$uid" || true)"
for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}"; done
mounts=()

# --- Purged, it leaves nothing behind -------------------------------------------------------
if in_root apt-get purge -y -q plinkor >"$work/purge.log" 2>&1; then
    pass "apt-get purge removes it"
else
    fail "apt-get purge removes it (see $work/purge.log)"
fi
left=()
for file in $actual; do
    if [ -e "$chroot_dir/$file" ] || [ -L "$chroot_dir/$file" ]; then left+=("$file"); fi
done
check "none of its files is left${left:+: ${left[*]}}" test ${#left[@]} -eq 0
check "its documentation folder is gone" test ! -e "$chroot_dir/usr/share/doc/plinkor"
# The player's own settings in their home folder are theirs, not the package's.
named=$(cd "$chroot_dir" && find . -xdev -path ./home -prune -o -iname '*plinkor*' -print)
check "no file named after it is left${named:+: $named}" test -z "$named"

summary
[ "$failed" -eq 0 ]
