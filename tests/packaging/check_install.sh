#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr, as the package does) and checks one part
# of what a desktop gets: the desktop entry, the AppStream metainfo, the man page or the icons.
#
# usage: check_install.sh BUILD_DIR APP_ID VERSION desktop|metainfo|man|icons [ICON_CHECK SIZE...]
set -euo pipefail

build=$1
app_id=$2
version=$3
part=$4
shift 4

work=$(mktemp -d "${TMPDIR:-/tmp}/delvaro-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
usr=$root/usr

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    fail "cmake --install failed:"$'\n'"$(cat "$work/install.log")"

# The value of KEY in the desktop entry's main group.
desktop_key() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$desktop"; }

case $part in
desktop)
    desktop=$usr/share/applications/$app_id.desktop
    [[ -f $desktop ]] || fail "no desktop entry $desktop"
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    [[ $(desktop_key Type) == Application ]] || fail "Type is not Application"
    [[ $(desktop_key Terminal) == false ]] || fail "Terminal is not false"
    [[ ";$(desktop_key Categories)" == *";Game;"* && ";$(desktop_key Categories)" == *";LogicGame;"* ]] ||
        fail "Categories lacks Game or LogicGame: $(desktop_key Categories)"
    [[ $(desktop_key Icon) == "$app_id" ]] || fail "Icon is $(desktop_key Icon), expected $app_id"
    # The menu starts the launcher, found on the PATH in the installed bin folder.
    exec_line=$(desktop_key Exec)
    [[ $exec_line == delvaro-launcher ]] || fail "Exec is '$exec_line', expected delvaro-launcher"
    [[ -x $usr/bin/$exec_line ]] || fail "Exec names $exec_line, which is not installed in $usr/bin"
    grep -qx 'exec '\''/usr/bin/delvaro'\''' "$usr/bin/delvaro-launcher" ||
        fail "the launcher does not exec /usr/bin/delvaro:"$'\n'"$(cat "$usr/bin/delvaro-launcher")"
    [[ -x $usr/bin/delvaro ]] || fail "the game itself is not installed in $usr/bin"
    ;;
metainfo)
    metainfo=$usr/share/metainfo/$app_id.metainfo.xml
    [[ -f $metainfo ]] || fail "no metainfo $metainfo"
    # --strict fails on every issue but the pedantic hints, which --pedantic shows.
    appstreamcli validate --no-net --pedantic --strict "$metainfo" || fail "appstreamcli rejects $metainfo"
    # The tree as a whole: the launchable desktop entry and the icon must be there for the id.
    appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli rejects the installed tree"
    grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $app_id.desktop"
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
    ;;
man)
    page=$usr/share/man/man6/delvaro.6.gz
    [[ -f $page ]] || fail "no man page $page"
    gzip -t "$page" || fail "$page is not valid gzip data"
    # groff with every warning on must have nothing to say.
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff cannot format the page"
    [[ -z $warnings ]] || fail "groff warns about the page:"$'\n'"$warnings"
    text=$(MANWIDTH=80 man -l "$page" 2>"$work/man.err" | col -b) || fail "man cannot show the page"
    [[ ! -s $work/man.err ]] || fail "man warns about the page:"$'\n'"$(cat "$work/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION KEYS FILES "EXIT STATUS"; do
        grep -qx "$section" <<<"$text" || fail "the page has no $section section"
    done
    # shellcheck disable=SC2088 # the page shows the folder with a literal tilde
    for wanted in DELVARO.Dat DELVARO.Dat.bak 'CR LF' WIN LOSS FOUND TIME POINTS AVG Magnetic F11 \
        'status 0' '~/.local/share/delvaro' --record --replay --speed; do
        grep -qF -- "$wanted" <<<"$text" || fail "the page never mentions $wanted"
    done
    # whatis and apropos find the page by its NAME line.
    [[ $(lexgrog "$page") == *'"delvaro - '* ]] || fail "lexgrog cannot read the NAME line: $(lexgrog "$page")"
    ;;
icons)
    icon_check=$1
    shift
    [[ $# -gt 0 ]] || fail "no icon sizes given"
    for size in "$@"; do
        icon=$usr/share/icons/hicolor/${size}x$size/apps/$app_id.png
        [[ -f $icon ]] || fail "no ${size}x$size icon at $icon"
        [[ $(file -b "$icon") == "PNG image data, $size x $size,"* ]] ||
            fail "$icon is not a ${size}x$size PNG: $(file -b "$icon")"
        # The frame (3), the field (0), the grid (15), the covers (7), the counts (6) and the red mark and
        # mine (4): every size keeps each of them.
        "$icon_check" "$icon" "$size" 0 3 4 6 7 15 || fail "$icon is not the game's icon"
    done
    # Nothing but the sizes asked for.
    found=$(find "$usr/share/icons" -name '*.png' | wc -l)
    [[ $found == "$#" ]] || fail "$found icons installed, expected $#"
    ;;
*)
    fail "unknown part $part"
    ;;
esac
echo "$part: all checks passed"
