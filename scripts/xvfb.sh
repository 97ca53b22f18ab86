# An X display of its own, for the tests and the benchmarks: Xvfb picks a free number itself and tells it
# through a pipe once it accepts connections, so that nothing started at the same moment ever shares it.
# -noreset keeps the keyboard map a test sets when the last client leaves: without it the server starts
# afresh each time.
#
# usage: start_own_display FOLDER PID_VARIABLE
#   Starts Xvfb, its log in FOLDER/xvfb.log, sets PID_VARIABLE to its process (for the caller's clean-up)
#   and exports DISPLAY; returns 1 when it did not start.
# shellcheck shell=bash

start_own_display() {
    local folder=$1 display_fd number=
    mkfifo "$folder/display"
    # Opened for reading and writing, so that neither end waits for the other to open.
    exec {display_fd}<>"$folder/display"
    Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$folder/xvfb.log" 2>&1 &
    printf -v "$2" '%s' "$!"
    read -r -t 20 -u "$display_fd" number || true
    exec {display_fd}>&-
    [[ $number =~ ^[0-9]+$ ]] || return 1
    export DISPLAY=:$number
}
