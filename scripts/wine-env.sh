# The environment every Wine run of the project has, in one place: sourced
# by wine-prefix.sh and wine-run.sh (and by anything else that starts Wine)
# with the prefix in $prefix. No debug output, no Mono or Gecko install
# prompts, no display.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
