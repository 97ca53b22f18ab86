# What the tests of delvaro --speak share: a real speech-dispatcher of the test's own, its runtime folder
# and configuration in the test's folder, the generic output module writing each message it is asked to
# say as a line of a file. Sourced after e2e_lib.sh.

daemon_pid=
speech_cleanup() {
    # The daemon leads a process group of its own, with its output module in it; it goes first, since
    # stop_session waits for every process the script started.
    # A daemon a test stopped takes no signal but SIGKILL until it goes on.
    [[ -n $daemon_pid ]] && kill -CONT -- "-$daemon_pid" 2>/dev/null
    [[ -n $daemon_pid ]] && kill -- "-$daemon_pid" 2>/dev/null
    stop_session
    rm -rf "$work"
}
trap speech_cleanup EXIT

said=$work/said.txt
socket=$work/run/speechd.sock

# A speech-dispatcher for this test alone, on ALSA's null device, whose module writes what it says to $said.
start_speech_daemon() {
    mkdir -p "$work/conf/modules" "$work/run" "$work/log"
    cat >"$work/conf/speechd.conf" <<CONF
LogLevel 3
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "file" "sd_generic" "file.conf"
DefaultModule "file"
DefaultLanguage "en"
CONF
    cat >"$work/conf/modules/file.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >> $said"
AddVoice "en" "MALE1" "plain"
GenericLanguage "en" "english" "utf-8"
GenericLanguage "c" "c" "utf-8"
CONF
    setsid env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache" \
        XDG_CONFIG_HOME="$work/config" "$speech_dispatcher" --run-single --timeout 0 --config-dir "$work/conf" \
        --module-dir "$speech_modules" --communication-method unix_socket --socket-path "$socket" \
        --log-dir "$work/log" --pid-file "$work/run/pid" >"$work/log/output.txt" 2>&1 &
    daemon_pid=$!
    for _ in $(seq 400); do
        [[ -S $socket ]] && return 0
        kill -0 "$daemon_pid" 2>/dev/null || fail "speech-dispatcher ended: $(cat "$work/log/output.txt")"
        sleep 0.05
    done
    fail "speech-dispatcher made no socket"
}

# Waits until the daemon has said a line matching the extended regular expression, whole.
expect_said() {
    for _ in $(seq 200); do
        grep -qxE -- "$1" "$said" 2>/dev/null && return 0
        sleep 0.05
    done
    fail "speech-dispatcher was never asked to say /$1/; it said:"$'\n'"$(cat "$said" 2>/dev/null)"
}

