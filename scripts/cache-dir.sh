#!/usr/bin/env bash
# Prints the folder in which the test run keeps what it reuses between runs (the compiler cache,
# clang-tidy's record of passes, the Debian 13 check's packages): ionarvo/ in $XDG_CACHE_HOME
# when that is an absolute path, else in ~/.cache.
base="${XDG_CACHE_HOME:-}"
[[ "$base" == /* ]] || base="${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.cache"
echo "$base/ionarvo"
