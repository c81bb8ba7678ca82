# Shared by the wine helper scripts. HX_WINE_ROOT holds this run's prefixes.
# wine64 by default; the 32-bit stage (tests/guest32) names its 32-bit wine.
WINE=${HX_WINE:-/usr/lib/wine/wine64}
WINESERVER=${HX_WINESERVER:-/usr/lib/wine/wineserver}
: "${HX_WINE_ROOT:?HX_WINE_ROOT must name the folder for the wine prefixes of this run}"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko download prompts: the program needs neither.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}
unset DISPLAY

# Starts a persistent wineserver for the prefix and boots its services with
# the standard streams on /dev/null, so that no later wine process of the
# prefix leaves a service holding a caller's pipe open.
wine_boot() {
  mkdir -p "$1"
  WINEPREFIX=$1 "$WINESERVER" -p </dev/null >/dev/null 2>&1
  WINEPREFIX=$1 "$WINE" wineboot "${@:2}" </dev/null >/dev/null 2>&1
}

wine_stop() {
  WINEPREFIX=$1 "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  WINEPREFIX=$1 "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
}
