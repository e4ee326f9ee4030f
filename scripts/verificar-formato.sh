#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it (the repository's
# .clang-format). Checks only; `bash scripts/verificar-formato.sh --corrigir` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t arquivos < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--corrigir" ]; then
  clang-format --style=file -i "${arquivos[@]}"
  exit 0
fi
# --dry-run -Werror prints each difference and fails; one process for the whole tree.
saida=$(mktemp)
trap 'rm -f "$saida"' EXIT
if ! clang-format --style=file --dry-run -Werror "${arquivos[@]}" 2>"$saida"; then
  grep -E '^[^ ].*: (error|warning):' "$saida" | cut -d: -f1 | sort -u | sed 's/^/não formatado: /'
  echo "Formate com: bash scripts/verificar-formato.sh --corrigir" >&2
  exit 1
fi
echo "Formatação: ${#arquivos[@]} arquivos conferidos."
