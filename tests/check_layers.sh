#!/usr/bin/env bash
# The layers of the game as its include lines and its libraries' links keep them: every #include of a
# source names a folder its own folder may use, window and browser libraries appear only in their backends,
# and, given the links CMake wrote down, no library links one above it.
#
# usage: check_layers.sh ROOT [LINKS]
#   ROOT   a tree with src/ (and any of tests/, bench/, tools/, fuzz/) to scan
#   LINKS  lines of "TARGET: LIBRARY;LIBRARY;..." as the build has them (tests/CMakeLists.txt writes them)
set -euo pipefail
root=$1
links=${2:-}

# The folders each folder's files may include, besides their own. This table is the rule; the build's
# include paths enforce the same at compile time for the libraries.
declare -A may=(
    [platform]=""
    [platform/sdl]="platform"
    [platform/web]="platform"
    [platform/speechd]="platform"
    [platform/replay]="platform"
    [minefield]="platform"
    [board]="minefield platform"
    [outcome]=""
    [results]="outcome board minefield platform"
    [scores]="outcome platform"
    [flow]="scores results outcome board minefield platform"
    # The entry points build a backend (and the replay's around it) and run the game's flow: the only
    # folder that uses both the game and a backend, so that no backend's folder includes the game.
    [app]="flow scores results outcome board minefield platform platform/sdl platform/web platform/replay platform/speechd"
    [tools]="board minefield platform"
    [bench]="board minefield platform platform/sdl"
    [fuzz]="scores outcome platform platform/replay"
    [tests/support]="minefield platform"
    [tests/e2e]="platform support"
    [tests/packaging]="platform"
    [tests/tools]="flow scores results outcome board minefield platform support"
)
# A test folder may use what the library it tests may, that library, and the tests' support.
for library in platform minefield board results scores flow; do
    may[tests/$library]="$library ${may[$library]} support"
done
may[tests/sdl]="platform/sdl platform support"
may[tests/web]="platform/web platform support"
may[tests/speechd]="platform/speechd flow scores results outcome board minefield platform support"
# A replay is a whole session: its tests run the whole program.
may[tests/replay]="platform/replay flow scores results outcome board minefield platform support"
may[tests/app]="app support"
# The Windows file service's own cases and the score file's rules through it, in a program of their own.
may[tests/windows]="scores outcome platform support"

# Headers generated into the build tree, spelt without a folder, and the folders that may include them.
declare -A generated=([Version.h]="app")

# The system headers that belong to one backend, and the folders that may include them.
window_folders="platform/sdl tests/sdl bench"
x11_folders="platform/sdl tests/sdl tests/e2e bench"
browser_folders="platform/web"
# Windows' headers, in the game's sources: only the Windows file service and the replay's Windows file
# operations (the platform files named *Windows*), the SDL backend's few spots and the Windows entry point.
windows_sources="src/platform/*Windows*.cpp src/platform/WindowsSystem.h src/platform/sdl/* src/app/WindowsMain.cpp"
windows_may_include() {
    local pattern
    [[ $1 != src/* ]] && return 0
    for pattern in $windows_sources; do
        # shellcheck disable=SC2053
        [[ $1 == $pattern ]] && return 0
    done
    return 1
}
# The game's own folders, which never include the libraries of the tests and the tools.
game_folders="platform platform/sdl platform/web platform/replay platform/speechd minefield board outcome results scores flow app"

folder_of() {
    case $1 in
    src/platform/sdl/*) echo platform/sdl ;;
    src/platform/web/*) echo platform/web ;;
    src/platform/speechd/*) echo platform/speechd ;;
    src/platform/replay/*) echo platform/replay ;;
    src/*/*) local rest=${1#src/}; echo "${rest%%/*}" ;;
    tests/*/*) local rest=${1#tests/}; echo "tests/${rest%%/*}" ;;
    tools/* | bench/* | fuzz/*) echo "${1%%/*}" ;;
    *) echo "" ;;
    esac
}

has_word() { [[ " $2 " == *" $1 "* ]]; }

faults=0
fault() {
    echo "$1" >&2
    faults=$((faults + 1))
}

cd "$root"
# The browser test's packages (tests/web/node_modules) are not ours.
mapfile -t files < <(find src tests tools bench fuzz -name node_modules -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
    -print 2>/dev/null | sort)
[[ ${#files[@]} -gt 0 ]] || { echo "no sources under $root" >&2; exit 1; }
for file in "${files[@]}"; do
    folder=$(folder_of "$file")
    if [[ -z $folder || -z ${may[$folder]+set} ]]; then
        fault "$file: its folder has no line in the table of layers (tests/check_layers.sh)"
        continue
    fi
    while IFS=: read -r line text; do
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]*)\" ]]; then
            included=${BASH_REMATCH[1]}
            if [[ $included == *..* ]]; then
                fault "$file:$line: \"$included\" reaches out of its folder by a relative path"
            elif [[ $included != */* ]]; then
                # A header of the same folder, or one the build generates.
                if [[ -n ${generated[$included]+set} ]]; then
                    has_word "$folder" "${generated[$included]}" ||
                        fault "$file:$line: $folder may not include the generated \"$included\""
                elif [[ ! -f $(dirname "$file")/$included ]]; then
                    fault "$file:$line: \"$included\" is not a header of its own folder"
                fi
            else
                wanted=${included%/*}
                [[ $wanted == "$folder" || tests/$wanted == "$folder" ]] && continue
                has_word "$wanted" "${may[$folder]}" ||
                    fault "$file:$line: $folder may not include $wanted (\"$included\"); it may include: ${may[$folder]:-nothing of ours}"
            fi
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]*)\> ]]; then
            included=${BASH_REMATCH[1]}
            case $included in
            SDL.h | SDL_*.h | SDL2/*) has_word "$folder" "$window_folders" ||
                fault "$file:$line: <$included> belongs to the SDL backend, not to $folder" ;;
            X11/*) has_word "$folder" "$x11_folders" ||
                fault "$file:$line: <$included> belongs to the SDL backend, not to $folder" ;;
            libspeechd.h | speech-dispatcher/*) has_word "$folder" "platform/speechd" ||
                fault "$file:$line: <$included> belongs to the desktop's speech, not to $folder" ;;
            windows.h | winioctl.h | winbase.h | winuser.h | aclapi.h | sddl.h | bcrypt.h | shellapi.h | io.h | \
                shlobj.h | objbase.h) windows_may_include "$file" ||
                fault "$file:$line: <$included> belongs to the Windows file service and entry point, not to $folder" ;;
            emscripten.h | emscripten/*) has_word "$folder" "$browser_folders" ||
                fault "$file:$line: <$included> belongs to the browser backend, not to $folder" ;;
            gtest/* | gmock/* | png.h | zlib.h) ! has_word "$folder" "$game_folders" ||
                fault "$file:$line: <$included> is a library of the tests and tools, not of $folder" ;;
            esac
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done

# The libraries' links, as the build has them: a library links only those its folder may include.
declare -A folder_of_target=(
    [delvaro_platform]=platform [delvaro_sdl]=platform/sdl [delvaro_browser_keys]=platform/web
    [delvaro_web]=platform/web [delvaro_replay]=platform/replay [delvaro_command_line]=app
    [delvaro_speechd]=platform/speechd
    [delvaro_minefield]=minefield [delvaro_board]=board
    [delvaro_outcome]=outcome [delvaro_results]=results [delvaro_scores]=scores [delvaro_flow]=flow
)
if [[ -n $links ]]; then
    checked=0
    while IFS= read -r entry; do
        target=${entry%%:*}
        folder=${folder_of_target[$target]:-}
        [[ -n $folder ]] || { fault "$links: $target has no folder in the table of layers"; continue; }
        checked=$((checked + 1))
        IFS=';' read -r -a linked <<<"${entry#*: }"
        for library in "${linked[@]}"; do
            [[ $library == delvaro_* && $library != delvaro_warnings ]] || continue
            wanted=${folder_of_target[$library]:-}
            [[ -n $wanted ]] || { fault "$target links $library, which has no folder in the table"; continue; }
            [[ $wanted == "$folder" ]] && continue
            has_word "$wanted" "${may[$folder]}" ||
                fault "$target ($folder) links $library ($wanted); it may link: ${may[$folder]:-nothing of ours}"
        done
    done <"$links"
    [[ $checked -gt 0 ]] || fault "$links names no library"
fi

if [[ $faults -gt 0 ]]; then
    echo "$faults include lines or links go against the layers" >&2
    exit 1
fi
suffix=""
[[ -z $links ]] || suffix=", and so do the links of the libraries"
echo "${#files[@]} files and their includes keep to the layers$suffix"
