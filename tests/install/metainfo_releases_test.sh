#!/usr/bin/env bash
# The metainfo's releases are the changelog's entries: newest first, each
# dated by its trailer, one change a paragraph and several a list, the
# changelog's own text kept whole (semicolons and all) and made safe for XML.
# A changelog with no whole entry stops the build with one line.
#   metainfo_releases_test.sh CMAKE SOURCE_DIR
set -uo pipefail

cmake=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

make_metainfo() {
    "$cmake" -DTEMPLATE="$source_dir/data/spaceduel.metainfo.xml.in" -DCHANGELOG="$1" -DOUTPUT="$2" \
        -DSPACEDUEL_APP_ID=example.spaceduel.Spaceduel -DSPACEDUEL_HOMEPAGE=https://spaceduel.example \
        -DSPACEDUEL_SCREENSHOTS_URL=https://spaceduel.example/screenshots -P "$source_dir/cmake/metainfo.cmake"
}

cat >"$work/changelog" <<'LOG'
spaceduel (1.1.0) unstable; urgency=medium

  * Keys of one's own on screen; the settings file says so.
  * Ships <faster> & lighter, for a change
    that takes two lines.

 -- spaceduel developers <spaceduel@users.noreply.example>  Sat, 02 Jan 2027 10:00:00 +0000

spaceduel (1.0.0) unstable; urgency=medium

  * The first.

 -- spaceduel developers <spaceduel@users.noreply.example>  Fri,  8 Dec 2026 14:05:50 +0000
LOG
if make_metainfo "$work/changelog" "$work/two.xml" >"$work/log" 2>&1; then
    releases=$(sed -n '/<releases>/,/<\/releases>/p' "$work/two.xml")
    expected='  <releases>
    <release version="1.1.0" date="2027-01-02">
      <description>
        <ul>
          <li>Keys of one'"'"'s own on screen; the settings file says so.</li>
          <li>Ships &lt;faster&gt; &amp; lighter, for a change that takes two lines.</li>
        </ul>
      </description>
    </release>
    <release version="1.0.0" date="2026-12-08">
      <description>
        <p>The first.</p>
      </description>
    </release>
  </releases>'
    [ "$releases" = "$expected" ] || fail "the releases are not the changelog's:
$releases"
    report=$(appstreamcli validate --no-net "$work/two.xml" 2>&1)
    grep -q '^[EW]:' <<<"$report" && fail "appstreamcli: $report"
else
    cat "$work/log"
    fail "two entries made no metainfo"
fi

printf 'spaceduel (1.2.0) unstable; urgency=medium\n\n  * Not finished.\n' >"$work/unfinished"
if make_metainfo "$work/unfinished" "$work/none.xml" >"$work/log" 2>&1; then
    fail "a changelog with no whole entry made a metainfo"
else
    grep -q "holds no complete entry" "$work/log" || fail "no whole entry, but no line says so: $(cat "$work/log")"
    [ -e "$work/none.xml" ] && fail "a changelog with no whole entry left a metainfo behind"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures metainfo check(s) failed"
    exit 1
fi
echo "every metainfo check passed"
