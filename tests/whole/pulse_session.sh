#!/usr/bin/env bash
# A private PulseAudio sound server for a test, as on a user's desktop:
#   pulse_session.sh start DIR PID   starts the daemon with DIR as its HOME and XDG_RUNTIME_DIR, a
#                                    null sink "ionarvo" as the default sink and its monitor as
#                                    the default source; it is stopped when process PID ends.
#   pulse_session.sh stop DIR        stops it.
# Works for root too (a user daemon: --system=false).
set -u
# The sound server and its tools in the tests' own locale, whatever the user's.
export LC_ALL=C.UTF-8
cmd="$1"
dir="$2"
export HOME="$dir" XDG_RUNTIME_DIR="$dir"
pidfile="$dir/daemon.pid"

stop() {
    if [ -f "$pidfile" ]; then
        pid="$(cat "$pidfile")"
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
        rm -f "$pidfile"
    fi
}

case "$cmd" in
start)
    owner="$3"
    command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed" >&2; exit 77; }
    mkdir -p "$dir"
    chmod 700 "$dir"
    pulseaudio --system=false --daemonize=no --exit-idle-time=-1 -n --disable-shm=true \
        --load="module-null-sink sink_name=ionarvo rate=44100 channels=2" \
        --load="module-native-protocol-unix" \
        --log-target=file:"$dir/daemon.log" &
    echo $! > "$pidfile"
    # Whatever happens to the test, the daemon goes with it.
    (
        while kill -0 "$owner" 2>/dev/null; do sleep 1; done
        "$0" stop "$dir"
    ) >/dev/null 2>&1 &
    for _ in $(seq 100); do
        if pactl info >/dev/null 2>&1; then
            pactl set-default-sink ionarvo && pactl set-default-source ionarvo.monitor && exit 0
        fi
        sleep 0.1
    done
    echo "the sound server did not start:" >&2
    cat "$dir/daemon.log" >&2
    stop
    exit 1
    ;;
stop)
    stop
    ;;
esac
