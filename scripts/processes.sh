# Shell functions for scripts that start processes in the background and must leave none of
# them running (sourced by scripts/test and tests/package/package_test.sh).

# The live processes of process group or session $1, as "PID NAME" lines. (A session holds
# the groups its processes made, as ninja makes one for each command it runs.)
members_of() {
    local stat line state _ppid group session pid
    for stat in /proc/[0-9]*/stat; do
        { read -r line <"$stat"; } 2>/dev/null || continue
        # The fields after the command name (which may hold spaces): state, parent, group,
        # session.
        read -r state _ppid group session _ <<<"${line##*) }"
        [ "$group" = "$1" ] || [ "$session" = "$1" ] || continue
        [ "$state" != Z ] || continue
        pid=${stat#/proc/}
        pid=${pid%/stat}
        echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
    done
}

# Ends every process of process group or session $1: TERM, then KILL when some are still there
# after five seconds. Returns at the latest ten seconds later, whatever is left (a process in
# the kernel's uninterruptible sleep cannot be ended).
end_group() {
    local signal members _
    for signal in TERM KILL; do
        members=$(members_of "$1" | cut -d ' ' -f 1)
        [ -n "$members" ] || return 0
        # shellcheck disable=SC2086
        kill -s "$signal" -- "-$1" $members 2>/dev/null || true
        for _ in $(seq 50); do
            [ -n "$(members_of "$1")" ] || return 0
            sleep 0.1
        done
    done
    return 1
}

# Waits at most $2 seconds for the background child $1 to end; returns its status, or 124 when
# it is still running then.
wait_child() {
    local state _
    for _ in $(seq "$(($2 * 10))"); do
        state=$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null) || state=
        if [ -z "$state" ] || [ "$state" = Z ]; then
            wait "$1"
            return
        fi
        sleep 0.1
    done
    return 124
}
