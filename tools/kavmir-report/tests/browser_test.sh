#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The page of the demo report (demo --format html) as a browser lays it
# out: headless Chromium, on local files only, with every request to the
# network refused.
#
#   browser_test.sh PROGRAM
#
# The page itself must hold no script and name nothing outside it. The
# test loads a copy of it with a measuring script added at its end, lets
# Chromium print the DOM after the script ran, and reads the script's
# verdict from it. Within each <pre> the script requires
#   - every character of a column at one x: the frames line up (the
#     box-drawing, block and Cyrillic characters are as wide as the rest);
#   - the lines no farther apart than the font's height: the vertical
#     frame lines join;
#   - the Cyrillic letters drawn as letters, not as the empty boxes of a
#     font that lacks them;
# and in the browser's dark setting a dark page.
#
# Exits 77 (skipped) when Chromium is missing or cannot run here at all.
set -uo pipefail
program=$1
fail() { echo "browser_test: FAIL: $*" >&2; exit 1; }
skip() { echo "browser_test: SKIP: $*"; exit 77; }

browser=$(command -v chromium || true)
[[ -n $browser ]] || skip "chromium is not installed (scripts/setup installs it)"

tmp=$(mktemp -d)
pid=
stop_browser() {  # stops the browser started last, and its children
  [[ -n $pid ]] || return 0
  kill -TERM -- "-$pid" 2>/dev/null
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 -- "-$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
}
trap 'stop_browser; rm -rf "$tmp"' EXIT

# render NAME FILE [FLAG...]: prints the DOM of FILE after its scripts ran
# into NAME.dom (and Chromium's messages into NAME.err); false when
# Chromium failed or took more than 60 seconds.
render() {
  local name=$1 file=$2
  shift 2
  # A session of its own, so that the browser's processes go as one.
  setsid "$browser" --headless --no-sandbox --disable-gpu \
    --disable-background-networking --disable-component-update \
    --disable-sync --disable-extensions --disable-default-apps \
    --no-first-run --no-default-browser-check --no-pings \
    --proxy-server=127.0.0.1:9 --host-resolver-rules='MAP * ~NOTFOUND' \
    --user-data-dir="$tmp/profile-$name" --window-size=1000,800 \
    "$@" --dump-dom "file://$file" >"$tmp/$name.dom" 2>"$tmp/$name.err" &
  pid=$!
  local waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if ((waited >= 600)); then
      stop_browser
      echo "browser_test: $name: Chromium took more than 60 s" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$pid"
  local status=$?
  stop_browser  # what it left running, if anything
  return $status
}

# Can Chromium run here at all?
printf '<!DOCTYPE html><p id="probe">ready</p>\n' >"$tmp/probe.html"
if ! render probe "$tmp/probe.html" || ! grep -q 'ready' "$tmp/probe.dom"; then
  skip "Chromium cannot run here: $(tail -n 3 "$tmp/probe.err")"
fi

"$program" demo --quiet --format html --out "$tmp/page.html" ||
  fail "demo --format html failed"
page=$tmp/page.html

# The page on its own: nothing to run, nothing to fetch.
! grep -qi '<script' "$page" || fail "the page holds a script"
! grep -Eqi 'https?:|//[a-z0-9]|url\(|@import|<link|<img|<iframe' "$page" ||
  fail "the page names something outside it: $(grep -Eoi 'https?:[^"]*|url\([^)]*\)|<(link|img|iframe)[^>]*' "$page" | head -n 3)"
grep -q '<pre id="table-1">' "$page" || fail "the page has no table"

# The copy that measures itself.
cat >"$tmp/measure.js" <<'EOF'
(function () {
  const out = [];
  let failures = 0;
  const fail = (text) => { if (failures++ < 20) out.push('FAIL ' + text); };
  const rectOf = (node, at) => {
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + 1);
    return range.getBoundingClientRect();
  };
  let characters = 0, framed = 0, cyrillic = '';
  for (const pre of document.querySelectorAll('pre')) {
    if (pre.childNodes.length !== 1 || pre.firstChild.nodeType !== 3) {
      fail(pre.id + ': not one text');
      continue;
    }
    const node = pre.firstChild, text = node.data;
    const columns = [];  // the x of each column, as first seen
    const tops = [];     // each line's top and height (not empty lines)
    let column = 0, line = 0;
    for (let at = 0; at < text.length; ++at) {
      const c = text[at];
      if (c === '\n') { column = 0; ++line; continue; }
      const r = rectOf(node, at);
      if (column === 0) tops[line] = [r.top, r.height];
      if (/[\u0400-\u04FF]/.test(c) && cyrillic.length < 40) cyrillic += c;
      if (/[\u2500-\u257F]/.test(c)) ++framed;
      ++characters;
      if (columns[column] === undefined) {
        columns[column] = r.left;
      } else if (Math.abs(columns[column] - r.left) > 0.5) {
        fail(pre.id + ': "' + c + '" of column ' + column + ' at x ' +
             r.left.toFixed(2) + ', not ' + columns[column].toFixed(2));
      }
      ++column;
    }
    // The columns step by one width.
    const width = (columns[columns.length - 1] - columns[0]) /
                  Math.max(1, columns.length - 1);
    for (let i = 1; i < columns.length; ++i) {
      if (Math.abs(columns[i] - columns[i - 1] - width) > 0.5) {
        fail(pre.id + ': column ' + i + ' is ' +
             (columns[i] - columns[i - 1]).toFixed(2) + ' wide, not ' +
             width.toFixed(2));
      }
    }
    for (let i = 1; i < tops.length; ++i) {
      if (tops[i] === undefined || tops[i - 1] === undefined) continue;
      const step = tops[i][0] - tops[i - 1][0];
      if (step > tops[i - 1][1] + 0.01) {
        fail(pre.id + ': line ' + i + ' is ' + step.toFixed(2) +
             ' below the last, which is ' + tops[i - 1][1].toFixed(2) +
             ' high: the frames do not join');
      }
    }
  }
  // A letter is drawn as the letter: unlike the drawing of a character no
  // font has (U+10FFFF stands for it), and not blank.
  const style = getComputedStyle(document.querySelector('pre'));
  const canvas = document.createElement('canvas');
  canvas.width = 64; canvas.height = 64;
  const context = canvas.getContext('2d', {willReadFrequently: true});
  const drawing = (c) => {
    context.clearRect(0, 0, 64, 64);
    context.font = '40px ' + style.fontFamily;
    context.fillStyle = '#000';
    context.fillText(c, 8, 48);
    return Array.from(context.getImageData(0, 0, 64, 64).data).join(',');
  };
  const missing = drawing('\u{10FFFF}'), blank = drawing(' ');
  const letters = Array.from(new Set(cyrillic));
  if (letters.length < 5) fail('only ' + letters.length + ' Cyrillic letters');
  for (const c of letters) {
    const d = drawing(c);
    if (d === missing || d === blank) fail('"' + c + '" is not drawn');
  }
  const background = getComputedStyle(document.body).backgroundColor;
  const rgb = background.match(/\d+/g).map(Number);
  const light = (rgb[0] * 299 + rgb[1] * 587 + rgb[2] * 114) / 1000;
  out.push('CHARACTERS ' + characters + ' FRAMED ' + framed +
           ' LETTERS ' + letters.join('') + ' PAGE ' + Math.round(light));
  out.push(failures === 0 ? 'VERDICT ok' : 'VERDICT failed ' + failures);
  const result = document.createElement('div');
  result.id = 'measured';
  result.textContent = out.join('\n');
  document.body.appendChild(result);
})();
EOF
{
  sed 's|</body>||; s|</html>||' "$page"
  printf '<script>\n'
  cat "$tmp/measure.js"
  printf '</script>\n</body>\n</html>\n'
} >"$tmp/measured.html"

# verdict NAME: the script's lines from NAME.dom.
verdict() {
  sed -n '/<div id="measured">/,/<\/div>/p' "$tmp/$1.dom" |
    sed 's/<[^>]*>//g; s/&quot;/"/g; s/&amp;/\&/g'
}

render light "$tmp/measured.html" ||
  fail "Chromium failed on the page: $(tail -n 3 "$tmp/light.err")"
light=$(verdict light)
[[ -n $light ]] || fail "the measuring script left no verdict: $(tail -n 3 "$tmp/light.err")"
echo "$light"
grep -qx 'VERDICT ok' <<<"$light" || fail "the page does not line up"
grep -q 'Таблица по линкам' "$tmp/light.dom" ||
  fail "the rendered page lacks its tables' titles"
# Enough of the page was measured: every table of the demo.
characters=$(sed -n 's/^CHARACTERS \([0-9]*\) FRAMED \([0-9]*\).*/\1 \2/p' <<<"$light")
read -r count framed <<<"$characters"
((count > 20000 && framed > 5000)) ||
  fail "only $count characters, $framed of frames, were measured"
page_light=$(sed -n 's/.* PAGE \([0-9]*\)$/\1/p' <<<"$light")
((page_light > 200)) || fail "the light page is not light ($page_light)"

render dark "$tmp/measured.html" --blink-settings=preferredColorScheme=0 ||
  fail "Chromium failed on the page in the dark: $(tail -n 3 "$tmp/dark.err")"
dark=$(verdict dark)
grep -qx 'VERDICT ok' <<<"$dark" || fail "the dark page does not line up: $dark"
page_dark=$(sed -n 's/.* PAGE \([0-9]*\)$/\1/p' <<<"$dark")
((page_dark < 60)) || fail "the dark setting gives no dark page ($page_dark)"

echo "browser_test: OK"
