# What the Windows tests' runners share: wine64 with Wine's debug channels off and no Mono or Gecko
# offered, and the pattern of Wine's own output lines, which the runners take out of a program's output.
# Sourced by wine_test.sh and wine_delvaro.sh.
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
# Wine's own lines: its loader's and its debug channels' (class:channel:function), and the four lines of
# its notice that the 32-bit Wine is not installed (that notice's own words, which this pattern only
# matches).
wine_line='^(wine: |[0-9a-f]{4}:(fixme|err|warn|trace):|(fixme|err|warn|trace):[a-z0-9_]+:'
wine_line+='|it looks like wine32 is missing|multiarch needs to be enabled|execute "dpkg --add-architecture'
wine_line+='|[a]pt-get [i]nstall wine32)'
