#!/usr/bin/env bash
# The Windows packages as a player meets them, under Wine in Xvfb. The zip: a folder with the exe, the two
# licences and the README, at most 2 MB, the exe needing only the system's own DLLs; unzipped and started in
# its folder, the game keeps DELVARO.Dat beside the exe. The installer: run silently, it puts the program in
# %LOCALAPPDATA%\Programs\DELVARO, a Start-menu shortcut and an Apps & features entry; the game started
# through the shortcut keeps DELVARO.Dat in %APPDATA%\DELVARO; the uninstaller removes the program, the
# shortcut and the entry, and keeps the scores.
#
# usage: packages.sh ZIP SETUP WINE_DELVARO SCREEN_CHECK CLOSE_WINDOW FIELD_PLAN FAKETIME_LIBRARY [OUTPUT_DIR]
#   with WINEPREFIX naming the run's Wine prefix
set -euo pipefail
export LC_ALL=C.UTF-8

test_name=windows_packages
zip=$1 setup=$2 wine_delvaro=$3 screen_check=$4 close_window=$5 field_plan=$6 faketime_library=$7
output_dir=${8:-}
: "${WINEPREFIX:?names the Wine prefix}"
# shellcheck source=../e2e/e2e_lib.sh
source "$(dirname "$0")/../e2e/e2e_lib.sh"
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# A Windows program run to its end, its output through a file: a program Wine starts on the way (the
# prefix's desktop) would hold a pipe open for as long as it lives. Its standard error is in wine.err.
wine_run() {
    local status=0
    "$wine64" "$@" </dev/null >"$work/wine.out" 2>"$work/wine.err" || status=$?
    tr -d '\r' <"$work/wine.out"
    return "$status"
}
# A Windows path as the Linux side sees it.
unix_path() { wine_run winepath.exe -u "$1"; }
# A folder Windows names by an environment variable, as the Linux side sees it.
windows_folder() { unix_path "$(wine_run cmd.exe /c echo "%$1%")"; }

# One game through to a saved name: the help, the skill prompt, F at once, the review, the name, no
# deletion, Q.
play_and_save() {
    start_up_with_skill 1
    finish_through_review_to_name_prompt
    answer "$1"
    expect text 4 1 "$deletion_prompt"
    answer ""
    expect text 5 1 "$run_again_prompt"
    answer Q
    expect_exit 0
}

start_display
use_fake_clock 10:00:00
clock_environment=(LD_PRELOAD="$faketime_library" FAKETIME_TIMESTAMP_FILE="$clock_file" FAKETIME_NO_CACHE=1
    FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC)

step "the zip: one folder with the exe, the licences and the README, at most 2 MB"
size=$(stat -c %s "$zip")
echo "the zip is $size bytes"
((size <= 2 * 1024 * 1024)) || fail "the zip is $size bytes, more than 2 MB"
folder=$(basename "$zip" .zip)
listed=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
wanted="$folder/ $folder/LICENSE.txt $folder/README.txt $folder/SDL2-LICENSE.txt $folder/delvaro.exe "
[[ $listed == "$wanted" ]] || fail "the zip holds [$listed], expected [$wanted]"
unzip -q "$zip" -d "$work/unzipped"
exe=$work/unzipped/$folder/delvaro.exe
# Only the system's own DLLs: SDL and the C and C++ runtimes are in the exe.
system_dlls=" advapi32.dll bcrypt.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll \
setupapi.dll shell32.dll user32.dll version.dll winmm.dll "
while read -r dll; do
    [[ $system_dlls == *" ${dll,,} "* ]] || fail "delvaro.exe needs $dll, which Windows does not have"
done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
# The exe carries its version (as UTF-16, the resource's text), its icon (PNGs) and its manifest.
# A text as grep -P's pattern of its UTF-16 bytes (each character, then a NUL).
utf16() { printf '%s' "$1" | sed 's/[.]/\\./g; s/[^\\]/&\\x00/g; s/\\\\\./\\.\\x00/g'; }
zip_version=${folder#delvaro-}
zip_version=${zip_version%-win64}
LC_ALL=C grep -qaP "$(utf16 FileVersion)" "$exe" && LC_ALL=C grep -qaP "$(utf16 "$zip_version")" "$exe" ||
    fail "delvaro.exe has no version resource for $zip_version"
LC_ALL=C grep -qa 'PerMonitorV2' "$exe" || fail "delvaro.exe has no manifest with per-monitor DPI awareness"
LC_ALL=C grep -qaP '\x89PNG\r' "$exe" || fail "delvaro.exe has no icon"
# The texts end their lines as Windows does.
grep -q $'\r$' "$work/unzipped/$folder/README.txt" || fail "the README's lines do not end in CR LF"

step "the zip's exe from a command line: --version, --help, and --speak saying in one line it has none"
version=${folder#delvaro-}
version=${version%-win64}
said=$(DELVARO_EXE=$exe "$wine_delvaro" --version 2>&1 | tr -d '\r')
[[ $said == "delvaro $version" ]] || fail "--version said \"$said\""
DELVARO_EXE=$exe "$wine_delvaro" --help 2>&1 | tr -d '\r' | grep -q '^usage: delvaro ' || fail "--help printed no usage"
status=0
said=$(DELVARO_EXE=$exe "$wine_delvaro" --speak 2>&1) || status=$?
[[ $status == 1 && $said == "delvaro: this Windows build has no speech; the browser version speaks through your screen reader" ]] ||
    fail "--speak ended with status $status and said \"$said\""

step "the zip: started in its own folder, the game keeps DELVARO.Dat beside the exe"
plan_games 1@10:00:00
run_dir=$work/unzipped/$folder
launch_game "$run_dir" "${clock_environment[@]}" DELVARO_EXE="$exe" "$wine_delvaro"
play_and_save ZIPPED
grep -q '^"ZIPPED",' "$run_dir/DELVARO.Dat" || fail "the score file beside the exe holds no row for ZIPPED"

step "the installer, silently: the program, the shortcut and the Apps & features entry"
wine_run "$setup" /S >/dev/null || fail "the installer failed: $(cat "$work/wine.err")"
programs=$(windows_folder LOCALAPPDATA)/Programs/DELVARO
roaming=$(windows_folder APPDATA)
for file in delvaro.exe Uninstall.exe LICENSE.txt SDL2-LICENSE.txt README.txt; do
    [[ -f $programs/$file ]] || fail "the installer did not put $file in $programs"
done
cmp -s "$exe" "$programs/delvaro.exe" || fail "the installed exe is not the zip's"
shortcut="$roaming/Microsoft/Windows/Start Menu/Programs/DELVARO.lnk"
[[ -f $shortcut ]] || fail "no Start-menu shortcut at $shortcut"
[[ -d $roaming/DELVARO && -z $(ls -A "$roaming/DELVARO") ]] || fail "no empty score folder in %APPDATA%"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\DELVARO'
entry=$(wine_run reg.exe query "$key") || fail "no Apps & features entry"
for value in "DisplayName    REG_SZ    DELVARO" "UninstallString    REG_SZ    \"C:\\users\\" \
    "QuietUninstallString    REG_SZ    \"C:\\users\\" "DisplayIcon    REG_SZ    C:\\users\\"; do
    [[ $entry == *"$value"* ]] || fail "the entry lacks \"$value\": $entry"
done

step "started through its shortcut, the game keeps DELVARO.Dat in %APPDATA%\\DELVARO"
plan_games 1@10:00:00
run_dir=$roaming/DELVARO
shortcut_windows=$(wine_run winepath.exe -w "$shortcut")
# Started from elsewhere, as the Start menu starts it: start.exe follows the shortcut, working folder and all.
launch_game "$work" "${clock_environment[@]}" DELVARO_EXE=start.exe "$wine_delvaro" /wait "$shortcut_windows"
play_and_save SHORTCUT
grep -q '^"SHORTCUT",' "$run_dir/DELVARO.Dat" || fail "the score file in %APPDATA%\\DELVARO holds no row"
[[ ! -e $work/DELVARO.Dat && ! -e $programs/DELVARO.Dat ]] || fail "a score file was written elsewhere too"
scores=$(cat "$run_dir/DELVARO.Dat")

step "the uninstaller removes the program, the shortcut and the entry, and keeps the scores"
wine_run "$programs/Uninstall.exe" /S >/dev/null || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself, so that it can remove itself: waited for by its work.
for _ in $(seq 300); do
    [[ -e $programs || -e $shortcut ]] || break
    sleep 0.1
done
[[ ! -e $programs ]] || fail "the uninstaller left $programs: $(ls -A "$programs")"
[[ ! -e $shortcut ]] || fail "the uninstaller left the shortcut"
! wine_run reg.exe query "$key" >/dev/null || fail "the uninstaller left the Apps & features entry"
[[ $(cat "$run_dir/DELVARO.Dat") == "$scores" ]] || fail "the uninstaller changed the scores"

echo "windows packages: all checks passed"
