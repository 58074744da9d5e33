#!/usr/bin/env bash
# Tests the browser build: builds it (scripts/build-web.sh) and the desktop
# game of the "tests" preset (build-tests/, which the test command has built
# already), then plays the page in headless Chromium, Firefox ESR and WebKitGTK
# and checks it against the desktop game under Xvfb (tests/web/web_test.py),
# and measures what a player downloads (tests/web/download_test.py). Installs
# the packages it misses; a tool that is still missing afterwards fails the
# run, it never skips a test.
#
#     scripts/test-web.sh [unittest arguments, e.g. Keypad]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

"$root/scripts/build-web.sh"

# The desktop game and its test tools, then the browser and its driver.
"$root/scripts/deps.sh" browser
# Firefox ESR and WebKitGTK play it too: Firefox through npm's puppeteer-core
# (tests/web/engines.py installs it with npm, no browser download), WebKit
# through WebKitWebDriver and MiniBrowser. A missing engine fails the run.
for tool in "${CHROMIUM:-chromium}" "${CHROMEDRIVER:-chromedriver}" Xvfb xdotool xwininfo import \
    "${FIREFOX:-firefox-esr}" "${WEBKITWEBDRIVER:-WebKitWebDriver}" node npm em++ /usr/bin/node; do
    command -v "$tool" >/dev/null || { echo "test-web: $tool is missing" >&2; exit 1; }
done
/usr/bin/python3 -c 'import selenium, PIL, brotli' || { echo "test-web: python3-selenium, python3-pil or python3-brotli is missing" >&2; exit 1; }

# The desktop game (a Release build like play.sh's), and the tool that reads its layout.
desktop="$root/build-tests"
"$root/scripts/cmake-build.sh" tests --target tavro --target tavro_reference >/dev/null

/usr/bin/python3 "$root/tests/web/web_test.py" \
    --web "$root/build-web" \
    --game "$desktop/tavro" \
    --reference "$desktop/tavro_reference" \
    --graphics "$root/graphics" "$@"

# What a first visit downloads (at most 600,000 bytes), the first frame on a
# slow link, and the score font of the browser build's libraries against the
# desktop's.
/usr/bin/python3 "$root/tests/web/download_test.py" \
    --web "$root/build-web" \
    --reference "$desktop/tavro_reference" \
    --graphics "$root/graphics"
