#!/usr/bin/env bash
# The browser build played in Debian's headless Chromium: installs what is missing (emscripten, chromium,
# the pinned driver from package-lock.json), builds the static site with scripts/web.sh and runs the
# browser tests on it: the game played on the desktop page (browser.test.js), by touch on a phone
# (touch.test.js) and by ear (speech.test.js), its replays (replay.test.js), its score file across tabs and
# closes (storage.test.js), the page around it (page.test.js) and the web server (server.test.js). The native tools they use (the
# field plan, the screen check and the replays' recorder and player) come from the native test build given.
#
# usage: tests/web/run.sh NATIVE_TEST_BUILD
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
native=$(cd "${1:?usage: tests/web/run.sh NATIVE_TEST_BUILD}" && pwd)

"$repo/scripts/setup.sh" web-test
# Built with warnings as errors; the link's own warnings (Asyncify's list among them) fail the run too.
web_log=$(mktemp)
trap 'rm -f "$web_log"' EXIT
DELVARO_WARNINGS_AS_ERRORS=ON "$repo/scripts/web.sh" 2>&1 | tee "$web_log"
if grep -q 'warning:' "$web_log"; then
    echo "tests/web/run.sh: the browser build printed warnings" >&2
    exit 1
fi
cd "$repo/tests/web"
npm ci --no-audit --no-fund --loglevel=error
DELVARO_WEB_SITE=$repo/build-web/site \
    DELVARO_FIELD_PLAN=$native/tests/e2e/delvaro_field_plan \
    DELVARO_SCREEN_CHECK=$native/tests/e2e/delvaro_screen_check \
    DELVARO_REPLAY_FRAMES=$native/tests/replay/delvaro_replay_frames \
    node --test browser.test.js touch.test.js replay.test.js speech.test.js storage.test.js page.test.js \
        server.test.js
