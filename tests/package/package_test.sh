#!/usr/bin/env bash
# The Debian package as a user meets it. Built by scripts/package in a copy of the working tree,
# it holds what `cmake --install` installs (to /usr) and what Debian wants beside it, depends on
# the packages of every shared library the program links and on a General MIDI SoundFont and
# the Japanese fonts, and lintian finds no error in it. Installed with apt into a fresh Debian 12
# root (made with debootstrap), the program starts from its menu entry's command as a user
# would, on an X server of its own, and plays: its main window shows (and no message box), and
# its built-in synthesizer is up in a JACK server (dummy driver) in that root. Purged, it leaves
# no file behind.
#
# Usage: tests/package/package_test.sh [WORK_DIR]     (WORK_DIR: build/package-test)
# Needs root (it makes a chroot; otherwise it runs itself through sudo) and Debian's mirror. It
# works on a full system as well as inside a chroot or a container. The package is built from a
# copy of the working tree as it is (without .git and the build folders; no git is needed). The
# debootstrapped root is kept in WORK_DIR as a tar and reused for a week; every run unpacks it
# afresh and installs into the copy. Every check prints one line, "ok" or "FAIL" (a FAIL line
# names the log in WORK_DIR that holds its cause), and the last line is
# "package: N passed, N failed".
#
# Its background jobs (debootstrap, the X server, the JACK server, the program) run each in a
# process group of its own, with their output into their logs; every way out of the script ends
# them, and WORK_DIR/jobs lists their groups while they may run.
set -euo pipefail
# (No `| head` and no early awk exit in this script: under pipefail the writer's SIGPIPE would
# fail the pipeline.)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mkdir -p "${1:-$root/build/package-test}" && cd "${1:-$root/build/package-test}" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then exec sudo "$0" "$work"; fi
    echo "FAIL  the package test needs root: run it as root, or install sudo"
    echo "package: 0 passed, 1 failed"
    exit 1
fi
# shellcheck source=../../scripts/processes.sh
source "$root/scripts/processes.sh"

suite=bookworm
chroot_dir=$work/root
base_tar=$work/$suite-base.tar
jobs_file=$work/jobs
jobs=()
mounts=()
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "ok    $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1"; }
check() { # check NAME LOG COMMAND...: passes when the command succeeds; LOG holds the cause
    local name=$1 log=$2
    shift 2
    if "$@"; then pass "$name"; else fail "$name (see $log)"; fi
}
seconds_since() { echo $(($(date +%s) - $1)); }
summarized=
summary() {
    echo "package: $passed passed, $failed failed"
    summarized=1
}
abort() {
    summary
    exit 1
}

# start_job LOG COMMAND...: runs the command in the background in a process group of its own,
# its input empty and its output into LOG; $job is its process id (and group).
start_job() {
    local log=$1
    shift
    setsid "$@" </dev/null >"$log" 2>&1 &
    job=$!
    jobs+=("$job")
    echo "$job" >>"$jobs_file"
}
# run_job LOG LIMIT COMMAND...: runs the command as a job (as start_job does) and waits for it at
# most LIMIT seconds; its status, or 124 when it was still running then (and is ended). A signal
# to the script ends the job at once, where a command in the foreground would first finish.
run_job() {
    local log=$1 limit=$2 status=0
    shift 2
    start_job "$log" "$@"
    wait_child "$job" "$limit" || status=$?
    end_jobs "$job"
    return "$status"
}
# Ends the jobs given (all when none is given), and forgets them.
end_jobs() {
    local job kept=()
    for job in "${@:-${jobs[@]}}"; do
        end_group "$job" || echo "(process group $job would not end)"
        wait_child "$job" 1 >/dev/null 2>&1 || true
    done
    for job in "${jobs[@]}"; do
        [[ " ${*:-${jobs[*]}} " == *" $job "* ]] || kept+=("$job")
    done
    jobs=("${kept[@]}")
    if [ ${#jobs[@]} -gt 0 ]; then printf '%s\n' "${jobs[@]}" >"$jobs_file"; else rm -f "$jobs_file"; fi
}

mounted_under() { grep -c " $1[/ ]" /proc/mounts || true; }
unmount_all() {
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount --lazy "${mounts[i]}" 2>/dev/null || true
    done
    mounts=()
}
# Unmounts whatever is mounted under a folder (debootstrap, stopped, leaves its /proc and /sys).
unmount_under() {
    local mount
    for mount in $(awk -v d="$1" 'index($2, d "/") == 1 { print $2 }' /proc/mounts | sort -r); do
        umount "$mount" 2>/dev/null || umount --lazy "$mount" 2>/dev/null || true
    done
}
cleanup() {
    local status=$?
    trap '' INT TERM HUP
    # Stopped, or ended by a command that failed: the summary still comes, with that failure.
    if [ -z "$summarized" ]; then
        echo "FAIL  the test ran to its end (it ended with status $status${error_line:+ after a \
failed command at line $error_line of $0}; see the lines above)"
        failed=$((failed + 1))
        summary
    fi
    [ ${#jobs[@]} -eq 0 ] || end_jobs
    unmount_all
    unmount_under "$work/base"
    # Never delete through a mount that is still there (it would reach the host's files).
    if [ -d "$chroot_dir" ] && [ "$(mounted_under "$chroot_dir")" -eq 0 ]; then
        rm -rf --one-file-system "$chroot_dir"
    fi
    rm -f "$jobs_file"
}
error_line=
trap 'error_line=$LINENO' ERR
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
in_root=(chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8
    DEBIAN_FRONTEND=noninteractive)
in_root() { "${in_root[@]}" "$@"; }
bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounts+=("$2")
}

# --- A fresh Debian 12 root, made while the package builds ---------------------------------
# The mirror is the one this machine's apt uses for the release (debootstrap's own otherwise).
mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 2>/dev/null |
    awk -v s=$suite '$1 == s && !found { print $2; found = 1 }')
rm -f "$jobs_file"
rm -rf --one-file-system "$chroot_dir"
[ "$(mounted_under "$chroot_dir")" -eq 0 ] || { echo "mounts left under $chroot_dir"; exit 1; }
debootstrap_job=
if [ -z "$(find "$base_tar" -mtime -7 2>/dev/null)" ]; then
    unmount_under "$work/base"
    rm -rf --one-file-system "$base_tar" "$work/base"
    debootstrap_start=$(date +%s)
    start_job "$work/debootstrap.log" sh -c 'debootstrap --variant=minbase "$@" &&
        tar -C "$2" -cf "$0.part" . && mv "$0.part" "$0" && rm -rf --one-file-system "$2"' \
        "$base_tar" $suite "$work/base" ${mirror:+"$mirror"}
    debootstrap_job=$job
else
    echo "reusing the $suite root in $base_tar"
fi

# --- The package, from a copy of the working tree -------------------------------------------
rm -rf "$work/src"
mkdir -p "$work/src"
# Without the repository itself and the build folders (WORK_DIR is under one of them).
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./out -cf - . |
    tar -C "$work/src" -xf -
build=$work/src/build-package
start=$(date +%s)
if run_job "$work/package.log" 1200 "$work/src/scripts/package" "$build"; then
    pass "scripts/package builds the package in a copy of the working tree ($(seconds_since "$start") s)"
else
    fail "scripts/package builds the package in a copy of the working tree (see $work/package.log)"
    tail -20 "$work/package.log"
    abort
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/plinkor_${version}_$(dpkg --print-architecture).deb
check "the package is named plinkor_VERSION_ARCH.deb with the project's version $version" \
    "$work/package.log" test -f "$deb"
[ -f "$deb" ] || abort

# --- Its control fields -------------------------------------------------------------------
control=$work/control.txt
dpkg-deb -f "$deb" >"$control"
field() { dpkg-deb -f "$deb" "$1"; }
check "Package is plinkor" "$control" test "$(field Package)" = plinkor
check "Version is the project's version" "$control" test "$(field Version)" = "$version"
check "Section is sound" "$control" test "$(field Section)" = sound
check "Maintainer is the project's developers with an address" "$control" \
    grep -Eq '^The Plinkor developers <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)"
check "Description has a summary and a few lines" "$control" \
    test "$(field Description | sed -n '1p' | wc -w)" -ge 3 -a "$(field Description | wc -l)" -ge 3
depends=$(field Depends | tr ',' '\n' | sed 's/([^)]*)//g; s/^ *//; s/ *$//')
has_dependency() { grep -qxF "$1" <<<"$depends"; }
# Each package that a dependency names, alternatives ("a | b") one by one.
alternatives=$(tr '|' '\n' <<<"$depends" | sed 's/^ *//; s/ *$//')
has_alternative() { grep -qxF "$1" <<<"$alternatives"; }
check "it depends on a General MIDI SoundFont" "$control" \
    has_dependency "timgm6mb-soundfont | fluid-soundfont-gm | sf2-soundfont-gm"
check "it depends on the Japanese fonts" "$control" has_dependency fonts-ipafont-gothic
recommends=$(field Recommends | tr ',' '\n' | sed 's/^ *//; s/ *$//')
check "it recommends Qt's Wayland platform and Qt's translations" "$control" \
    test "$(grep -cxE 'qt6-wayland|qt6-translations-l10n' <<<"$recommends")" -eq 2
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
missing ${missing[*]}}" "$control" test ${#missing[@]} -eq 0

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
diff <(echo "$expected") <(echo "$actual") >"$work/files.diff" || true
check "it holds what cmake --install installs (manual pages compressed), copyright, changelog" \
    "$work/files.diff: <: install, >: package" test "$expected" = "$actual"
entry=usr/share/applications/org.plinkor.Plinkor.desktop
# The entry starts /usr/bin/plinkor in the settings folder ~/.config/plinkor (a shell makes it).
check "its menu entry starts /usr/bin/plinkor" "$work/contents/$entry" \
    grep -qx 'Exec=/bin/sh -c ".*" "/usr/bin/plinkor"' "$work/contents/$entry"
dpkg-deb -c "$deb" >"$work/contents.txt"
check "its files are owned by root" "$work/contents.txt" \
    test -z "$(awk '$2 != "root/root"' "$work/contents.txt")"
check "its copyright file gives the licence as GPL-3.0-or-later" \
    "$work/contents/usr/share/doc/plinkor/copyright" \
    grep -qx 'License: GPL-3.0-or-later' "$work/contents/usr/share/doc/plinkor/copyright"

# --- lintian ------------------------------------------------------------------------------
lintian "$deb" 2>&1 | grep -v 'running with root privileges' >"$work/lintian.log" || true
cat "$work/lintian.log"
check "lintian reports no error" "$work/lintian.log" test -z "$(grep '^E:' "$work/lintian.log")"

# --- Installed with apt into the fresh root -------------------------------------------------
if [ -n "$debootstrap_job" ]; then
    status=0
    wait_child "$debootstrap_job" 900 || status=$?
    end_jobs "$debootstrap_job"
    if [ "$status" -ne 0 ] || [ ! -f "$base_tar" ]; then
        fail "debootstrap makes a $suite root (status $status; see $work/debootstrap.log)"
        tail -5 "$work/debootstrap.log"
        abort
    fi
    echo "debootstrap of $suite took $(seconds_since "$debootstrap_start") s"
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
if run_job "$work/install.log" 900 "${in_root[@]}" sh -c \
    "apt-get update -q && apt-get install -y -q --no-install-recommends /tmp/$name"; then
    pass "apt-get install ./$name installs it and its dependencies in a fresh $suite \
($(seconds_since "$start") s)"
else
    fail "apt-get install ./$name in a fresh $suite (see $work/install.log)"
    tail -20 "$work/install.log"
    abort
fi
rm "$chroot_dir/tmp/$name"
check "dpkg has it installed" "$work/install.log" \
    test "$(in_root dpkg-query -W -f='${Status}' plinkor)" = "install ok installed"
check "the SoundFont the program looks for first is there" "$work/install.log" \
    test "$(head -c 4 "$chroot_dir/usr/share/sounds/sf2/default-GM.sf2" 2>/dev/null)" = RIFF
check "the Japanese fonts are there" "$work/install.log" grep -q IPAGothic <<<"$(in_root fc-list)"

# --- Started as a user would, on an X server and a JACK server of its own -------------------
# The JACK server runs in the root too, so that it and the program share the root's own
# /dev/shm (where JACK keeps its sockets and tables) and meet none of the other JACK servers on
# this machine. It comes after the checks above, which hold for the package's dependencies alone.
if run_job "$work/jackd-install.log" 600 "${in_root[@]}" apt-get install -y -q --no-install-recommends \
    jackd2; then
    pass "apt-get installs a JACK server beside it"
else
    fail "apt-get installs a JACK server beside it (see $work/jackd-install.log)"
    abort
fi
# The player's user id is one that no user of this machine has, as their processes run here too.
uid=59000
while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
in_root useradd --create-home --uid "$uid" player
display=$((600 + $$ % 300))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
start_job "$work/xvfb.log" Xvfb ":$display" -nolisten tcp -noreset -screen 0 1280x1024x24
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
check "an X server (Xvfb) is up for it" "$work/xvfb.log" test -e "/tmp/.X11-unix/X$display"
mount -t tmpfs -o mode=1777 tmpfs "$chroot_dir/dev/shm"
mounts+=("$chroot_dir/dev/shm")
# The program's view of the X server: its socket.
bind /tmp/.X11-unix "$chroot_dir/tmp/.X11-unix"
jack_name=plinkor-package-$$
as_player=(
    chroot --userspec=player:player "$chroot_dir" env -i HOME=/home/player PATH=/usr/bin:/bin
    LANG=C.UTF-8 JACK_DEFAULT_SERVER="$jack_name" JACK_NO_START_SERVER=1
)
as_player() { "${as_player[@]}" "$@" </dev/null; }
start_job "$work/jackd.log" "${as_player[@]}" jackd --no-realtime -t 10000 -n "$jack_name" \
    -d dummy -r 48000 -p 256
jackd_job=$job
jack_up() { as_player jack_wait -w -t 10 >>"$work/jackd.log" 2>&1; }
check "a JACK server (dummy driver) is up for it" "$work/jackd.log" jack_up

# The menu entry's command as the desktop runs it: the value's escaped backslashes undone, the
# rest is quoted as a shell quotes.
command=$(sed -n 's/^Exec=//p' "$chroot_dir/$entry" | sed 's/\\\\/\\/g')
start_job "$work/program.log" "${as_player[@]}" DISPLAY=":$display" \
    sh -c 'cd && eval "exec $0"' "$command"
program=$job
# The main window (dialog template 102: caption "Plinkor", 227 × 91 dialog units, that is
# 397 × 136 pixels), told from a message box, which has the same caption. There is no window
# manager, so each top-level window's size is its own.
windows() { DISPLAY=":$display" xdotool search --onlyvisible --pid "$program" 2>/dev/null || true; }
describe() { # "WIDTHxHEIGHT TITLE" of each window given
    local window
    for window in "$@"; do
        echo "$(DISPLAY=":$display" xwininfo -id "$window" |
            awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }') $(
            DISPLAY=":$display" xdotool getwindowname "$window")"
    done
}
main_window=
for _ in $(seq 150); do
    described=$(describe $(windows))
    main_window=$(grep -cx '397x136 Plinkor' <<<"$described" || true)
    [ "$main_window" -gt 0 ] && break
    sleep 0.1
done
sleep 1
described=$(describe $(windows))
echo "the program's windows: ${described:-none}" >>"$work/program.log"
check "its main window appears, titled Plinkor, 397 × 136" "$work/program.log" \
    grep -qx '397x136 Plinkor' <<<"$described"
check "no message box is shown" "$work/program.log" \
    test -z "$(grep -vx '397x136 Plinkor' <<<"$described")"
sleep 2
check "it keeps running" "$work/program.log" kill -0 "$program"
check "it runs in its settings folder ~/.config/plinkor" "$work/program.log" \
    test "$(readlink "/proc/$program/cwd")" = "$chroot_dir/home/player/.config/plinkor"
as_player jack_lsp -c >"$work/ports.log" 2>&1 || true
# The synthesizer plays through the program's own JACK client: its left output is connected to
# the first playback port (jack_lsp -c lists a port's connections indented below it).
check "its built-in synthesizer plays into the JACK server" "$work/ports.log" \
    awk '/^Plinkor:left$/ { left = 1; next } /^[^ ]/ { left = 0 }
         left && /system:playback_1/ { found = 1 } END { exit !found }' "$work/ports.log"
if command -v xwd >/dev/null; then
    DISPLAY=":$display" xwd -root -silent >"$work/installed-program.xwd" 2>/dev/null || true
fi
end_jobs "$program" "$jackd_job"
left=$(for status in /proc/[0-9]*/status; do
    awk -v u="$uid" '$1 == "Uid:" && $2 == u { print FILENAME }' "$status" 2>/dev/null
done)
check "the program and its JACK server have ended" "$work/program.log" test -z "$left"
end_jobs
unmount_all

# --- Purged, it leaves nothing behind -------------------------------------------------------
purge() { in_root apt-get purge -y -q plinkor </dev/null >"$work/purge.log" 2>&1; }
check "apt-get purge removes it" "$work/purge.log" purge
left=()
for file in $actual; do
    if [ -e "$chroot_dir/$file" ] || [ -L "$chroot_dir/$file" ]; then left+=("$file"); fi
done
check "none of its files is left${left:+: ${left[*]}}" "$work/purge.log" test ${#left[@]} -eq 0
check "its documentation folder is gone" "$work/purge.log" \
    test ! -e "$chroot_dir/usr/share/doc/plinkor"
# The player's own settings in their home folder are theirs, not the package's.
named=$(cd "$chroot_dir" && find . -xdev -path ./home -prune -o -iname '*plinkor*' -print)
check "no file named after it is left${named:+: $named}" "$work/purge.log" test -z "$named"

summary
[ "$failed" -eq 0 ]
