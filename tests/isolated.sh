#!/usr/bin/env bash
# Runs one test program with a private, fresh HOME and XDG folders that are removed afterwards.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/hvtest.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home/Documents" "$root/config" "$root/data" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$root/home/Documents" > "$root/config/user-dirs.dirs"
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
       XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" HV_TEST_ROOT="$root"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
"$@"
