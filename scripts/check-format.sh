#!/usr/bin/env bash
# Fails if a C++ file under version control does not follow the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z "*.cpp" "*.h" | xargs -0 clang-format --dry-run -Werror
